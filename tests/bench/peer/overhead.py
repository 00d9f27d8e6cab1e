#!/usr/bin/env python3
"""Where the bytes of a built installer go that are not payload: the PE
headers, each section's raw size, and inside the resource section the
resources other than the payload files (by type), plus anything behind the
last section.
    overhead.py INSTALLER.exe PAYLOAD_DIR FILE...
Prints "name bytes" lines; the first is "overhead" (file size minus the sizes
of the payload files)."""
import os
import struct
import sys

path, payload_dir, names = sys.argv[1], sys.argv[2], sys.argv[3:]
data = open(path, "rb").read()
payload = sum(os.path.getsize(os.path.join(payload_dir, n)) for n in names)

pe = struct.unpack_from("<I", data, 0x3C)[0]
_, nsections, _, symtab, nsyms, optsize, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
opt = pe + 24
header_size = struct.unpack_from("<I", data, opt + 60)[0]
strings = symtab + nsyms * 18 if symtab else 0
sections = []
for i in range(nsections):
    at = opt + optsize + 40 * i
    raw_name = data[at:at + 8].rstrip(b"\0").decode()
    vsize, rva, rawsize, rawptr = struct.unpack_from("<IIII", data, at + 8)
    if raw_name.startswith("/") and strings:
        off = strings + int(raw_name[1:])
        raw_name = data[off:data.index(b"\0", off)].decode()
    sections.append((raw_name, rva, vsize, rawsize, rawptr))

lines = [("overhead", len(data) - payload), ("payload", payload), ("file", len(data)),
         ("PE headers", header_size)]
end = header_size
debug = 0
for name, rva, vsize, rawsize, rawptr in sections:
    end = max(end, rawptr + rawsize)
    if name.startswith(".debug"):
        debug += rawsize
        continue
    if name == ".rsrc":
        base = rawptr
        by_type = {}

        def walk(offset, depth, kind):
            named, ids = struct.unpack_from("<HH", data, base + offset + 12)
            for e in range(named + ids):
                ident, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * e)
                if depth == 0:
                    if ident & 0x80000000:
                        n = base + (ident & 0x7FFFFFFF)
                        length = struct.unpack_from("<H", data, n)[0]
                        kind = data[n + 2:n + 2 + 2 * length].decode("utf-16-le")
                    else:
                        kind = {1: "CURSOR", 2: "BITMAP", 3: "ICON", 4: "MENU", 5: "DIALOG", 6: "STRING",
                                10: "RCDATA", 14: "GROUP_ICON", 16: "VERSION", 24: "MANIFEST"}.get(ident, str(ident))
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, depth + 1, kind)
                else:
                    size = struct.unpack_from("<I", data, base + target + 4)[0]
                    by_type[kind] = by_type.get(kind, 0) + size

        walk(0, 0, None)
        carried = sum(v for k, v in by_type.items() if k in ("EXE", "PAK", "DLL"))
        lines.append((".rsrc without the payload", rawsize - carried))
        for kind, size in sorted(by_type.items(), key=lambda kv: -kv[1]):
            if kind not in ("EXE", "PAK", "DLL"):
                lines.append(("  resource " + kind, size))
        lines.append(("  resource directory and alignment", rawsize - sum(by_type.values())))
        continue
    lines.append((name, rawsize))
if debug:
    lines.append((".debug_* (debugging information)", debug))
lines.append(("behind the last section (symbols, strings)", len(data) - end))
accounted = sum(size for name, size in lines[3:] if not name.startswith("  "))
if accounted != lines[0][1]:
    lines.append(("between sections and payload not stored as resources", lines[0][1] - accounted))
for name, size in lines:
    print(f"{name}\t{size}")
