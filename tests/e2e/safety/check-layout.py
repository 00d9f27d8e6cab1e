#!/usr/bin/env python3
"""Checks the layout the stamping tool gives the linked installer: the
resource section (the payload) starts on a 4 KiB page in the file, so that
Wine maps it rather than reading it into private memory, while every other
section keeps the linker's file alignment. Against the file as linked: the
headers and every section's bytes are the same, bar the raw-data pointers of
the resources and the sections behind them (moved by the zeros put before the
resources), the checksum, the load-configuration entry and the stamp's value.
Then the tool must refuse, and leave as they are, copies of the linked file
whose layout it cannot shift soundly.
    check-layout.py VQSTAMP LINKED.exe STAMPED.exe WORK_FOLDER"""
import os
import shutil
import struct
import subprocess
import sys

PAGE = 4096
STAMP_MAGIC = b"VQSETUP-STAMP-01"
STAMP_VALUE = (16, 8)  # offset in the record, size

stamp_tool, linked_path, stamped_path, work = sys.argv[1:5]
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


class Image:
    def __init__(self, data):
        self.data = data
        self.nt = struct.unpack_from("<I", data, 0x3C)[0]
        count, optional_size = struct.unpack_from("<H", data, self.nt + 6)[0], struct.unpack_from("<H", data, self.nt + 20)[0]
        self.optional = self.nt + 24
        self.table = self.optional + optional_size
        self.file_alignment = struct.unpack_from("<I", data, self.optional + 36)[0]
        self.header_size = struct.unpack_from("<I", data, self.optional + 60)[0]
        self.sections = []
        for i in range(count):
            at = self.table + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode()
            raw_size, raw = struct.unpack_from("<II", data, at + 16)
            self.sections.append((name, raw, raw_size, at))

    def section(self, name):
        return next(s for s in self.sections if s[0] == name)


linked_data = open(linked_path, "rb").read()
stamped_data = open(stamped_path, "rb").read()
linked, stamped = Image(linked_data), Image(stamped_data)

# The layout itself.
if stamped.file_alignment != linked.file_alignment:
    fail(f"file alignment {stamped.file_alignment}, linked with {linked.file_alignment}")
_, rsrc_raw, _, _ = stamped.section(".rsrc")
print(f"file alignment {stamped.file_alignment}; resources at {rsrc_raw:#x}, "
      f"linked at {linked.section('.rsrc')[1]:#x}")
if rsrc_raw % PAGE:
    fail(f"the resources start at {rsrc_raw:#x}, not on a page: Wine would read the payload into private memory")
end = stamped.header_size
for name, raw, size, _ in sorted((s for s in stamped.sections if s[2]), key=lambda s: s[1]):
    if raw % stamped.file_alignment:
        fail(f"{name}: raw data at {raw:#x}, off the file alignment")
    if raw < end:
        fail(f"{name}: raw data at {raw:#x} overlaps what comes before it (up to {end:#x})")
    if any(stamped_data[end:raw]):
        fail(f"{name}: the gap before it ({end:#x} to {raw:#x}) holds data")
    end = raw + size
if len(stamped_data) - end >= 8:
    fail(f"{len(stamped_data) - end} bytes behind the last section")

# The same bytes as linked, where they moved to.
shift = rsrc_raw - linked.section(".rsrc")[1]
nt = linked.nt
ignored = {range(linked.optional + 64, linked.optional + 68),  # checksum
           range(linked.optional + 96 + 10 * 8, linked.optional + 96 + 11 * 8)}  # load configuration
for (name, raw, size, at), (_, new_raw, new_size, new_at) in zip(linked.sections, stamped.sections):
    expected = raw + shift if size and raw >= linked.section(".rsrc")[1] else raw
    if new_raw != expected or new_size != size:
        fail(f"{name}: raw data at {new_raw:#x}+{new_size:#x}, expected {expected:#x}+{size:#x}")
    ignored.add(range(at + 20, at + 24))
    if size and stamped_data[new_raw:new_raw + size] != linked_data[raw:raw + size]:
        record = linked_data.find(STAMP_MAGIC, raw, raw + size)
        value = record + STAMP_VALUE[0] - raw
        old, new = bytearray(linked_data[raw:raw + size]), bytearray(stamped_data[new_raw:new_raw + size])
        if record >= 0:
            old[value:value + STAMP_VALUE[1]] = new[value:value + STAMP_VALUE[1]]
        if old != new:
            fail(f"{name}: its bytes differ from the linked file's")
for i in range(linked.header_size):
    if linked_data[i] != stamped_data[i] and not any(i in r for r in ignored):
        fail(f"header byte {i:#x} changed")
        break

# Copies the tool cannot lay out soundly: it refuses each and writes nothing.
os.makedirs(work, exist_ok=True)


def put32(data, at, value):
    data[at:at + 4] = struct.pack("<I", value)


def rename_resources(data, image):
    data[image.section(".rsrc")[3]:image.section(".rsrc")[3] + 8] = b".rsrX\0\0\0"


cases = [
    ("a symbol table", lambda d, i: put32(d, i.nt + 12, 0x1000), "the file holds a symbol table"),
    ("debug data", lambda d, i: (put32(d, i.optional + 96 + 6 * 8, 0x1000), put32(d, i.optional + 100 + 6 * 8, 28)),
     "the file holds debug data"),
    ("a signature", lambda d, i: (put32(d, i.optional + 96 + 4 * 8, len(d)), put32(d, i.optional + 100 + 4 * 8, 8)),
     "the file is signed"),
    ("an alignment of 768", lambda d, i: put32(d, i.optional + 36, 768), "the file alignment does not divide a page"),
    ("no resource section", rename_resources, "the file holds no single resource section"),
    ("a section over the resources",
     lambda d, i: put32(d, i.sections[0][3] + 16, i.section(".rsrc")[1] + 512 - i.sections[0][1]),
     "a section overlaps the resources"),
]
for name, change, message in cases:
    copy = bytearray(linked_data)
    change(copy, linked)
    path = os.path.join(work, "layout-case.exe")
    with open(path, "wb") as out:
        out.write(copy)
    run = subprocess.run([stamp_tool, path], capture_output=True, text=True)
    if run.returncode == 0 or message not in run.stderr:
        fail(f"{name}: the tool answered {run.returncode} ({run.stderr.strip()!r}), expected a refusal: {message}")
    elif open(path, "rb").read() != copy:
        fail(f"{name}: the tool refused but changed the file")
    else:
        print(f"refused, as it must: {name}")

# The linked file stamped again gives the built file byte for byte.
again = os.path.join(work, "layout-again.exe")
shutil.copyfile(linked_path, again)
subprocess.run([stamp_tool, again], check=True, capture_output=True)
if open(again, "rb").read() != stamped_data:
    fail("stamping the linked file again does not give the built file")
sys.exit(1 if failures else 0)
