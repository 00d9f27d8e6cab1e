#!/usr/bin/env python3
"""Checks the built installer's image from outside: it imports only known
system DLLs, it is marked Terminal-Server-aware, and its load-configuration
directory asks the loader to resolve the imports' dependencies from the
system folder. The import list is objdump's. The manifest the system reads
while it creates the process (the RT_MANIFEST resource 1) must name no
side-by-side assembly, whose files Windows would look for first in a
".local" folder beside the program. With --common-controls-at-run-time ID
the image must carry, as RT_MANIFEST resource ID, the manifest of Common
Controls 6 that the program binds at run time.
    check-image.py OBJDUMP IMAGE.exe [--common-controls-at-run-time ID]"""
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
RT_MANIFEST = 24
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x0800

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


objdump, image = sys.argv[1], sys.argv[2]
run_time_id = None
if "--common-controls-at-run-time" in sys.argv[3:]:
    run_time_id = int(sys.argv[sys.argv.index("--common-controls-at-run-time") + 1])


def sections_of(data):
    nt = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H", data, nt + 6)[0], struct.unpack_from("<H", data, nt + 20)[0]
    table = nt + 24 + optional_size
    return [struct.unpack_from("<III", data, table + 40 * i + 12) for i in range(count)], nt + 24


def file_offset(data, rva, size=1):
    for virtual, raw_size, raw in sections_of(data)[0]:
        if virtual <= rva and rva + size <= virtual + raw_size:
            return raw + rva - virtual
    return None


def manifests(data):
    """The RT_MANIFEST resources as {id: bytes}, read from the resource directory."""
    sections, optional = sections_of(data)
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)
    base = file_offset(data, rva, size) if size else None
    if base is None:
        return {}

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name, target

    found = {}
    for type_id, type_target in entries(0):
        if type_id != RT_MANIFEST or not type_target & 0x80000000:
            continue
        for res_id, res_target in entries(type_target & 0x7FFFFFFF):
            if res_id & 0x80000000 or not res_target & 0x80000000:
                continue
            for _, leaf in entries(res_target & 0x7FFFFFFF):
                data_rva, data_size = struct.unpack_from("<II", data, base + leaf)
                at = file_offset(data, data_rva, data_size)
                if at is not None:
                    found[res_id] = data[at:at + data_size]
    return found


found = manifests(open(image, "rb").read())
print("manifest resources: " + ", ".join(str(i) for i in sorted(found)))
process_manifest = found.get(1)
if process_manifest is None:
    fail("no manifest for the process (RT_MANIFEST resource 1)")
elif b"<dependentAssembly" in process_manifest:
    fail("the process's manifest names a side-by-side assembly: a .local folder beside the program would be searched")
elif b'level="requireAdministrator"' not in process_manifest:
    fail("the process's manifest does not ask for administrator rights")
if run_time_id is not None:
    bound = found.get(run_time_id, b"")
    if b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' not in bound:
        fail(f"RT_MANIFEST resource {run_time_id} does not bind Common Controls 6")
    if b"<file" in bound or b"<trustInfo" in bound:
        fail(f"RT_MANIFEST resource {run_time_id} holds more than the dependency")
for res_id in found:
    if res_id not in (1, run_time_id):
        fail(f"an RT_MANIFEST resource {res_id} that nothing accounts for")
listing = subprocess.run([objdump, "-p", image], check=True, capture_output=True, text=True).stdout
imports = sorted({m.lower() for m in re.findall(r"DLL Name: (\S+)", listing)})
print("imports: " + ", ".join(imports))
if not imports:
    fail("objdump lists no imports")
for name in imports:
    if name not in KNOWN:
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
