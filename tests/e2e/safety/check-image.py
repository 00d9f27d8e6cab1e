#!/usr/bin/env python3
"""Checks the built installer's image from outside: it imports only known
system DLLs (and common controls, which the manifest binds to version 6), it
is marked Terminal-Server-aware, and its load-configuration directory asks the
loader to resolve the imports' dependencies from the system folder. The import list is objdump's. With
--no-side-by-side the manifest must name no side-by-side assembly, whose
files Windows would look for first in a ".local" folder beside the program.
    check-image.py OBJDUMP IMAGE.exe [--no-side-by-side]"""
import re
import struct
import subprocess
import sys

# The known DLLs of Windows 10 (Session Manager\KnownDLLs): the loader takes
# them from the system folder whatever lies beside a program.
KNOWN = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}
MANIFEST_BOUND = {"comctl32.dll"}
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x0800

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


objdump, image = sys.argv[1], sys.argv[2]
if "--no-side-by-side" in sys.argv[3:]:
    if b"<dependentAssembly" in open(image, "rb").read():
        fail("the manifest names a side-by-side assembly: a .local folder beside the program would be searched")
listing = subprocess.run([objdump, "-p", image], check=True, capture_output=True, text=True).stdout
imports = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", listing)})
print("imports: " + ", ".join(imports))
if not imports:
    fail("objdump lists no imports")
for name in imports:
    if name not in KNOWN | MANIFEST_BOUND:
        fail(f"imports {name}, which is no known system DLL: a copy beside the installer would be loaded")

# Terminal-Server-aware: without the flag a remote desktop server in
# compatibility mode may give the program a per-user Windows folder.
IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE = 0x8000
header = open(image, "rb").read(4096)
pe = struct.unpack_from("<I", header, 0x3C)[0]
characteristics = struct.unpack_from("<H", header, pe + 24 + 70)[0]
print(f"DllCharacteristics {characteristics:#06x}")
if not characteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE:
    fail(f"DllCharacteristics {characteristics:#x} lack Terminal-Server awareness (0x8000)")

entry = re.search(r"Entry a ([0-9a-fA-F]{8}) ([0-9a-fA-F]{8}) Load Configuration Directory", listing)
if not entry:
    fail("objdump shows no load-configuration entry")
    sys.exit(1)
rva, size = int(entry.group(1), 16), int(entry.group(2), 16)
data = open(image, "rb").read()
nt = struct.unpack_from("<I", data, 0x3C)[0]
sections, optional_size = struct.unpack_from("<H", data, nt + 6)[0], struct.unpack_from("<H", data, nt + 20)[0]
table = nt + 24 + optional_size
offset = None
for i in range(sections):
    virtual, raw_size, raw = struct.unpack_from("<III", data, table + 40 * i + 12)
    if virtual <= rva and rva + size <= virtual + raw_size:
        offset = raw + rva - virtual
if offset is None:
    fail(f"the load-configuration directory (RVA {rva:#x}, {size} bytes) lies in no section")
    sys.exit(1)
declared = struct.unpack_from("<I", data, offset)[0]
flags = struct.unpack_from("<H", data, offset + 54)[0]
print(f"load configuration: RVA {rva:#x}, directory size {size}, structure size {declared}, "
      f"dependent-load flags {flags:#06x}")
if declared != size:
    fail(f"the structure's size field ({declared}) differs from the directory's ({size})")
if declared < 56:
    fail("the structure is too short to hold the dependent-load flags")
if declared > 64:
    # Beyond 64 bytes come the SafeSEH handler table and count: an image that
    # has them set to zero declares that no handler is safe.
    table_rva, count = struct.unpack_from("<II", data, offset + 64)
    if table_rva == 0 or count == 0:
        fail("the structure covers an empty SafeSEH handler table")
if flags != LOAD_LIBRARY_SEARCH_SYSTEM32:
    fail(f"dependent-load flags are {flags:#x}, not the system folder ({LOAD_LIBRARY_SEARCH_SYSTEM32:#x})")
sys.exit(1 if failures else 0)
