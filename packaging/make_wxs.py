#!/usr/bin/env python3
"""Writes the WiX source of the app's MSI from an installed app folder.

    make_wxs.py --name N --version V --vendor V --summary S --icon I
                --upgrade-code GUID [--scheme S ...] <folder> <out.wxs>

The package (built by wixl, installed by msiexec) installs for the current
user only, without administrator rights:

- every file of the folder, under %LOCALAPPDATA%\\Programs\\<name>;
- a Start-menu shortcut to the executable;
- each URL scheme under HKCU\\Software\\Classes\\<scheme>, its open command
  the executable with the URL as its argument: a link starts the app, or,
  when it runs already, is handed to the running instance;
- an entry in the installed programs, with the icon.

A later version (same upgrade code, higher version) replaces the earlier
one in place; removal deletes the files, folders, shortcut and registry
entries it made and nothing else: what the app keeps for its user (the
Credential Manager's entries, the heartbeat files) stays.

Component identities are derived from the upgrade code and each file's
path in the folder, so that they stay the same from version to version.
Files are named relative to the .wxs file's folder (wixl takes no
absolute paths); the icon is copied there.
"""

import argparse
import os
import re
import shutil
import sys
import uuid
from xml.sax.saxutils import quoteattr

EXECUTABLE = "Marrowstanza.exe"


def guid(upgrade_code, key):
    return str(uuid.uuid5(uuid.UUID(upgrade_code), key)).upper()


class Writer:
    def __init__(self, args, base):
        self.args = args
        self.base = base
        self.lines = []
        self.components = []
        self.ids = set()

    def emit(self, depth, text):
        self.lines.append("  " * depth + text)

    def ident(self, prefix, path):
        # Identifiers: letters, digits, _ and . ; at most 72 characters.
        base = prefix + re.sub(r"[^A-Za-z0-9_.]", "_", path)
        if len(base) > 60 or not base[0].isalpha():
            base = prefix + uuid.uuid5(uuid.NAMESPACE_URL, path).hex[:24]
        candidate, n = base, 1
        while candidate in self.ids:
            n += 1
            candidate = f"{base}_{n}"
        self.ids.add(candidate)
        return candidate

    def folder(self, depth, root, relative, directory_id):
        """The components of one folder of the installed app, recursively."""
        here = os.path.join(root, relative)
        names = sorted(os.listdir(here))
        files = [n for n in names if os.path.isfile(os.path.join(here, n))]
        folders = [n for n in names if os.path.isdir(os.path.join(here, n))]
        upgrade = self.args.upgrade_code
        # Each folder removes itself on removal (once empty); one with no
        # files of its own gets a component just for that.
        key = relative.replace(os.sep, "/") or "."
        component = self.ident("dir_", key)
        self.components.append(component)
        self.emit(depth, f'<Component Id="{component}" '
                  f'Guid="{guid(upgrade, "folder:" + key)}">')
        self.emit(depth + 1, '<CreateFolder/>')
        self.emit(depth + 1, f'<RemoveFolder Id="rm_{component}" '
                  'On="uninstall"/>')
        # Per-user components are kept by a value under the user's key.
        self.emit(depth + 1, '<RegistryValue Root="HKCU" '
                  f'Key="Software\\[Manufacturer]\\[ProductName]\\Folders" '
                  f'Name={quoteattr(key)} Type="integer" Value="1" '
                  'KeyPath="yes"/>')
        self.emit(depth, '</Component>')
        for name in files:
            path = (os.path.join(relative, name) if relative else name)
            key = path.replace(os.sep, "/")
            component = self.ident("c_", key)
            self.components.append(component)
            self.emit(depth, f'<Component Id="{component}" '
                      f'Guid="{guid(upgrade, "file:" + key)}">')
            self.emit(depth + 1, f'<File Id="{self.ident("f_", key)}" '
                      f'Name={quoteattr(name)} '
                      'Source=' +
                      quoteattr(os.path.relpath(os.path.join(root, path),
                                                self.base)) + ' '
                      'KeyPath="yes"/>')
            self.emit(depth, '</Component>')
        for name in folders:
            path = os.path.join(relative, name) if relative else name
            sub_id = self.ident("d_", path.replace(os.sep, "/"))
            self.emit(depth, f'<Directory Id="{sub_id}" Name={quoteattr(name)}>')
            self.folder(depth + 1, root, path, sub_id)
            self.emit(depth, '</Directory>')

    def write(self, root):
        a = self.args
        upgrade = a.upgrade_code
        self.emit(0, '<?xml version="1.0" encoding="utf-8"?>')
        self.emit(0, '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">')
        # A new product code for every build; the upgrade code ties the
        # versions together.
        self.emit(1, f'<Product Id="*" Name={quoteattr(a.name)} '
                  f'Language="1033" Version="{a.version}" '
                  f'Manufacturer={quoteattr(a.vendor)} '
                  f'UpgradeCode="{upgrade}">')
        self.emit(2, '<Package InstallerVersion="500" Compressed="yes" '
                  'InstallScope="perUser" '
                  f'Description={quoteattr(a.summary)}/>')
        self.emit(2, '<Property Id="ALLUSERS" Value="2"/>')
        self.emit(2, '<Property Id="MSIINSTALLPERUSER" Value="1"/>')
        self.emit(2, '<MajorUpgrade DowngradeErrorMessage='
                  '"A newer version of [ProductName] is already installed."/>')
        self.emit(2, '<Media Id="1" Cabinet="app.cab" EmbedCab="yes"/>')
        self.emit(2, '<Icon Id="AppIcon.ico" SourceFile="app.ico"/>')
        self.emit(2, '<Property Id="ARPPRODUCTICON" Value="AppIcon.ico"/>')
        self.emit(2, '<Directory Id="TARGETDIR" Name="SourceDir">')
        self.emit(3, '<Directory Id="LocalAppDataFolder">')
        self.emit(4, '<Directory Id="UserProgramsFolder" Name="Programs">')
        self.emit(5, f'<Directory Id="INSTALLDIR" Name={quoteattr(a.name)}>')
        self.folder(6, root, "", "INSTALLDIR")
        self.emit(5, '</Directory>')
        self.emit(4, '</Directory>')
        self.emit(3, '</Directory>')
        self.emit(3, '<Directory Id="ProgramMenuFolder"/>')
        self.emit(2, '</Directory>')

        self.emit(2, '<DirectoryRef Id="ProgramMenuFolder">')
        self.emit(3, f'<Component Id="StartMenuShortcut" '
                  f'Guid="{guid(upgrade, "shortcut")}">')
        self.emit(4, f'<Shortcut Id="AppShortcut" Name={quoteattr(a.name)} '
                  f'Description={quoteattr(a.summary)} '
                  f'Target="[INSTALLDIR]{EXECUTABLE}" '
                  'WorkingDirectory="INSTALLDIR" Icon="AppIcon.ico"/>')
        self.emit(4, '<RegistryValue Root="HKCU" '
                  'Key="Software\\[Manufacturer]\\[ProductName]" '
                  'Name="StartMenuShortcut" Type="integer" Value="1" '
                  'KeyPath="yes"/>')
        self.emit(3, '</Component>')
        self.emit(2, '</DirectoryRef>')
        self.components.append("StartMenuShortcut")

        for scheme in a.scheme:
            component = self.ident("scheme_", scheme)
            self.components.append(component)
            key = f"Software\\Classes\\{scheme}"
            command = f'"[INSTALLDIR]{EXECUTABLE}" "%1"'
            self.emit(2, '<DirectoryRef Id="INSTALLDIR">')
            self.emit(3, f'<Component Id="{component}" '
                      f'Guid="{guid(upgrade, "scheme:" + scheme)}">')
            self.emit(4, f'<RegistryValue Root="HKCU" Key="{key}" '
                      f'Type="string" Value={quoteattr("URL:" + a.name)} '
                      'KeyPath="yes"/>')
            self.emit(4, f'<RegistryValue Root="HKCU" Key="{key}" '
                      'Name="URL Protocol" Type="string" Value=""/>')
            self.emit(4, f'<RegistryValue Root="HKCU" Key="{key}\\DefaultIcon" '
                      'Type="string" '
                      f'Value={quoteattr(f"[INSTALLDIR]{EXECUTABLE},0")}/>')
            self.emit(4, f'<RegistryValue Root="HKCU" '
                      f'Key="{key}\\shell\\open\\command" Type="string" '
                      f'Value={quoteattr(command)}/>')
            self.emit(3, '</Component>')
            self.emit(2, '</DirectoryRef>')

        self.emit(2, '<Feature Id="App" Level="1">')
        for component in self.components:
            self.emit(3, f'<ComponentRef Id="{component}"/>')
        self.emit(2, '</Feature>')
        self.emit(1, '</Product>')
        self.emit(0, '</Wix>')
        return "\n".join(self.lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    for option in ("name", "version", "vendor", "summary", "icon",
                   "upgrade-code"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--scheme", action="append", default=[])
    parser.add_argument("folder")
    parser.add_argument("out")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, EXECUTABLE)):
        sys.exit(f"make_wxs: no {EXECUTABLE} in {args.folder}")
    base = os.path.dirname(os.path.abspath(args.out))
    shutil.copyfile(args.icon, os.path.join(base, "app.ico"))
    text = Writer(args, base).write(os.path.abspath(args.folder))
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
