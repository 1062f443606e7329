"""Compares the frames two simulated devices received, from their traces (`<- ` lines and
the decoded line after each). They must match frame for frame, but for two things:
- an upload's name: the program names a file on the device by its full path, which
  differs between systems; so the create file frame must match in type, data size, the
  size left besides the name and the name's last part, and the write file data frames in
  their data (their offsets count the name too);
- a command sent again at once: the program answers every ready frame with the command at
  the head of its queue, so when the line is slow (Wine's serial writes take tens of
  milliseconds) a ready that crossed the command on the line brings it once more. Those
  repeats are counted and shown, not compared.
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
            out.append(f"create file type {kind}, data {data}, total less the name "
                       f"{int(total) - len(name)}, named ...{leaf}")
        elif described.startswith("write file data at offset"):
            data = line.split()[10:-1]  # after sync word, length, code, offset and count
            out.append("write file data " + " ".join(data))
        else:
            out.append(line + " | " + described)
    return out


def without_repeats(frames, path):
    kept = [f for i, f in enumerate(frames) if i == 0 or f != frames[i - 1]]
    if len(kept) != len(frames):
        print(f"{path}: {len(frames) - len(kept)} of {len(frames)} commands sent again at once")
    return kept


a, b = (without_repeats(requests(p), p) for p in sys.argv[1:3])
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
