"""Compares the frames two simulated devices received, from their traces (`<- ` lines and
the decoded line after each). They must match frame for frame, but for a create file
frame's name: an upload names the file on the device by its full path, which differs
between systems; there the type, sizes and the name's last part must match.
    compare_requests.py A.trace B.trace"""
import re
import sys

CREATE = re.compile(r'create file type (0x[0-9A-F]+), total (\d+), data (\d+), name "(.*)"$')


def requests(path):
    lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    out = []
    for i, line in enumerate(lines):
        if not line.startswith("<- "):
            continue
        described = lines[i + 1].strip() if i + 1 < len(lines) else ""
        create = CREATE.match(described)
        if create:
            kind, total, data, name = create.groups()
            leaf = re.split(r"[\\/]", name)[-1]
            out.append(f"create file type {kind}, total {total}, data {data}, named ...{leaf}")
        else:
            out.append(line + " | " + described)
    return out


a, b = (requests(p) for p in sys.argv[1:3])
if a == b:
    print(f"the same {len(a)} frames reached both devices")
    sys.exit(0)
for n, (x, y) in enumerate(zip(a, b)):
    if x != y:
        print(f"frame {n + 1} differs:\n  {sys.argv[1]}: {x}\n  {sys.argv[2]}: {y}")
        break
else:
    print(f"{sys.argv[1]} holds {len(a)} frames, {sys.argv[2]} {len(b)}")
sys.exit(1)
