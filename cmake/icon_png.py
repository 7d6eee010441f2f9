#!/usr/bin/env python3
"""Writes the largest image of a Windows icon (.ico) as a PNG file.

    icon_png.py <icon.ico> <out.png>

The app's icon is set once, as the .ico that Windows needs; Linux menus
take a PNG, made from it here. Icons of 256 x 256 hold PNG data already;
smaller images are 32-bit device-independent bitmaps, turned into PNG.
Fails with a message on anything else.
"""

import struct
import sys
import zlib


def fail(message):
    sys.exit(f"icon_png: {sys.argv[1]}: {message}")


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0,
                                       0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap_to_png(data):
    if len(data) < 40:
        fail("image too short")
    (_, width, height2, _, bits, compression) = struct.unpack_from(
        "<IiiHHI", data)
    if bits != 32 or compression != 0:
        fail(f"a {bits}-bit image (compression {compression}): only 32-bit "
             "images or PNG are taken")
    height = height2 // 2  # the bitmap's height counts the AND mask too
    stride = width * 4
    start = 40
    if len(data) < start + stride * height:
        fail("image data cut short")
    rows = []
    for y in range(height - 1, -1, -1):  # bitmaps are stored bottom-up
        row = bytearray(data[start + y * stride:start + (y + 1) * stride])
        for x in range(0, stride, 4):  # BGRA to RGBA
            row[x], row[x + 2] = row[x + 2], row[x]
        rows.append(bytes(row))
    return png(width, height, rows)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if len(data) < 6:
        fail("not an icon")
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if reserved != 0 or kind != 1 or count == 0:
        fail("not an icon")
    best = None
    for i in range(count):
        if 6 + 16 * (i + 1) > len(data):
            fail("directory cut short")
        width, _, _, _, _, _, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        width = width or 256
        if offset + size > len(data):
            fail(f"image {i} lies past the end of the file")
        if best is None or width > best[0]:
            best = (width, data[offset:offset + size])
    image = best[1]
    if not image.startswith(b"\x89PNG\r\n\x1a\n"):
        image = bitmap_to_png(image)
    with open(sys.argv[2], "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
