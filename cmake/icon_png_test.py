#!/usr/bin/env python3
"""Checks icon_png.py on icons made here: the largest image is taken, a
PNG image is copied as it is, and a 32-bit bitmap comes out upright with
its colours in PNG's order; a file that is not an icon is refused."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icon_png.py")


def icon(entries):
    """An .ico of (width, bytes) images."""
    offset = 6 + 16 * len(entries)
    directory, data = b"", b""
    for width, image in entries:
        directory += struct.pack("<BBBBHHII", width % 256, width % 256, 0, 0,
                                 1, 32, len(image), offset + len(data))
        data += image
    return struct.pack("<HHH", 0, 1, len(entries)) + directory + data


def bitmap(rows):
    """A 32-bit device-independent bitmap of BGRA rows, top row first."""
    height, width = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0,
                         0, 0, 0, 0)
    pixels = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask = b"\0" * (4 * height)
    return header + pixels + mask


def png_rows(data):
    """The RGBA rows of a PNG written by icon_png (filter 0 only)."""
    width, height = struct.unpack(">II", data[16:24])
    position, idat = 8, b""
    while position < len(data):
        size, = struct.unpack(">I", data[position:position + 4])
        kind = data[position + 4:position + 8]
        if kind == b"IDAT":
            idat += data[position + 8:position + 8 + size]
        position += 12 + size
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    return [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


class IconPngTest(unittest.TestCase):
    def convert(self, ico_bytes):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "app.ico")
            out = os.path.join(folder, "app.png")
            with open(source, "wb") as f:
                f.write(ico_bytes)
            result = subprocess.run([sys.executable, TOOL, source, out],
                                    capture_output=True, text=True,
                                    check=False)
            data = open(out, "rb").read() if os.path.exists(out) else None
            return result, data

    def test_the_largest_png_image_is_copied(self):
        png = b"\x89PNG\r\n\x1a\n" + b"large"
        result, data = self.convert(icon([(16, bitmap([[(0, 0, 0, 255)]])),
                                          (256, png)]))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(data, png)

    def test_a_bitmap_comes_out_upright_in_rgba(self):
        # Top row: blue, green; bottom row: red, half-transparent white.
        blue, green = (255, 0, 0, 255), (0, 255, 0, 255)
        red, white = (0, 0, 255, 255), (255, 255, 255, 128)
        result, data = self.convert(icon([(2, bitmap([[blue, green],
                                                      [red, white]]))]))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(png_rows(data), [
            bytes([0, 0, 255, 255, 0, 255, 0, 255]),
            bytes([255, 0, 0, 255, 255, 255, 255, 128]),
        ])

    def test_what_is_not_an_icon_is_refused(self):
        for name, data in [("empty", b""), ("text", b"not an icon at all"),
                           ("cut short", icon([(16, b"\x89PNG")])[:-2])]:
            with self.subTest(name):
                result, out = self.convert(data)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("icon_png", result.stderr)
                self.assertIsNone(out)


if __name__ == "__main__":
    unittest.main()
