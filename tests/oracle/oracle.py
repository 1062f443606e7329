#!/usr/bin/env python3
"""The outcome oracle: what brimsel-cli says against what the device holds.

Runs the real brimsel-cli against brimsel-sim with a --store folder (the truth) for every
operation under every fault struck at a moment N (a command index of the operation), then
holds the outcome (exit code, message, the failed/done event) against the store before and
after. Standard library only.

    oracle.py --build build [--full] [--jobs N] [--table FILE] [--only TEXT] [--keep DIR]
    oracle.py --build build --network [...]

With --network, brimsel-cli reaches the simulator through the real ser2net (a raw
accepter on 127.0.0.1, socket://) and the fault is the server killed after command N.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

WATCHDOG_GRACE = 22.0   # a run must end within this many seconds of the device's last answer
HARD_LIMIT = 75.0       # a run still going after this is killed and counted as never ending
ADVICE_LIMIT = 40.0


# --- reading what the program said: the one place that knows its wording -----------------

class Said:
    """What one run's standard error and failed event say, as facts."""

    ENDINGS = [  # (ending, pattern), first match wins
        ("no connection", re.compile(r"no answer from the device for 20 seconds|no connection|not connected", re.I)),
        ("no answer", re.compile(r"answers, but not to the|no answer to (the|that) command", re.I)),
        ("line lost", re.compile(r"line was lost|lost the line|line lost", re.I)),
        ("verify error", re.compile(r"verification error|Ошибка верификации", re.I)),
        ("not stored", re.compile(r"did not store", re.I)),
        ("listing differs", re.compile(r"listing after the change|listing differs|deleted (two|\d+) files|holds .* twice", re.I)),
    ]
    CUT_UPLOAD = re.compile(r"holds (?P<name>.+?)(?P<perhaps>, perhaps)? incomplete \((?P<went>\d+) of "
                            r"(?P<total>\d+) bytes went[^)]*\) as file number (?P<number>\d+)")
    MAY_HOLD = re.compile(r"may hold (?P<name>.+?) incomplete as file number (?P<number>\d+)")
    IMAGE_PROGRAMMING = re.compile(r"while programming at address (?P<address>[0-9A-F]+)h \((?P<done>\d+) of "
                                   r"(?P<total>\d+) bytes programmed\)")
    IMAGE_VERIFYING = re.compile(r"while verifying at address (?P<address>[0-9A-F]+)h")
    VERIFY_AT = re.compile(r"(?:verification error at|Ошибка верификации по адресу) (?P<address>[0-9A-F]+)h")
    ADVICE = re.compile(r"`(brimsel-cli [^`]*\brm\b[^`]*)`")
    NUMBERS = re.compile(r"(?:file )?(?:number|numbers|№) (\d+)(?: and (\d+))?")

    def __init__(self, exit_code, stdout, stderr):
        self.exit = exit_code
        self.stderr = stderr
        self.events = []
        for line in stdout.splitlines():
            try:
                self.events.append(json.loads(line))
            except ValueError:
                pass
        ends = [e for e in self.events if e.get("event") in ("done", "failed")]
        self.end_event = ends[-1] if ends else None
        # The message is the failed event's reason (the same text as the error line on
        # standard error); the progress lines name every file and so cannot count as saying.
        self.text = self.end_event.get("reason", "") if self.end_event else stderr
        self.ending = None
        if exit_code == 130:
            self.ending = "interrupted"
        elif exit_code != 0:
            for ending, pattern in self.ENDINGS:
                if pattern.search(self.text):
                    self.ending = ending
                    break
        self.cut_upload = self.CUT_UPLOAD.search(self.text)
        self.may_hold = self.MAY_HOLD.search(self.text)
        self.image_programming = self.IMAGE_PROGRAMMING.search(self.text)
        self.image_verifying = self.IMAGE_VERIFYING.search(self.text)
        verify = self.VERIFY_AT.search(self.text)
        self.verify_address = int(verify.group("address"), 16) if verify else None
        self.advice = sorted(set(self.ADVICE.findall(self.text)))
        # A put that stopped names each of its files with what the device holds of it; a
        # file it says the device holds (whole, cut, written but unconfirmed) is said.
        self.held_files = [f.get("file", "") for f in (self.end_event or {}).get("files", [])
                           if f.get("state") in ("stored", "cut", "unchecked", "listing differs")]

    def names(self, name):
        """Whether the message names a device file (trimmed), or its path's last part."""
        text = name.decode("cp1251", "replace").strip()
        if text in self.text or os.path.basename(text) in self.text:
            return True
        return any(text == f or os.path.basename(text) == os.path.basename(f) for f in self.held_files)

    def listing(self):
        if self.end_event and self.end_event.get("event") == "done":
            return self.end_event.get("listing", {}).get("files")
        return None


# --- the store: files and image as the simulator keeps them --------------------------------

def read_store(folder):
    files = []
    try:
        with open(os.path.join(folder, "index"), encoding="ascii") as index:
            lines = index.read().splitlines()
    except FileNotFoundError:
        lines = []
    for line in lines[1:]:
        type_hex, data_name, name_hex = line.split()
        with open(os.path.join(folder, data_name), "rb") as data:
            files.append((int(type_hex, 16), bytes.fromhex(name_hex), data.read()))
    try:
        with open(os.path.join(folder, "image"), "rb") as image:
            held = image.read()
    except FileNotFoundError:
        held = b"\xff" * 65536
    return files, held


def write_store(folder, files):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "index"), "w", encoding="ascii") as index:
        index.write("brimsel-sim store 1\n")
        for serial, (file_type, name, data) in enumerate(files, 1):
            index.write("%04X file-%d.dat %s\n" % (file_type, serial, name.hex().upper()))
            with open(os.path.join(folder, "file-%d.dat" % serial), "wb") as out:
                out.write(data)


def describe(file):
    return "%s (%d bytes)" % (file[1].decode("cp1251", "replace").strip(), len(file[2]))


def difference(held, wanted):
    """How one listing with contents differs from another, in a few words."""
    if len(held) != len(wanted):
        return "%d files %s, not %d %s" % (len(held), [describe(f) for f in held], len(wanted),
                                           [describe(f) for f in wanted])
    for number, (h, w) in enumerate(zip(held, wanted), 1):
        if h[1] != w[1] or len(h[2]) != len(w[2]):
            return "file %d is %s, not %s" % (number, describe(h), describe(w))
        if h[0] != w[0]:
            return "file %d %s has type %04X, not %04X" % (number, describe(h), h[0], w[0])
        if h[2] != w[2]:
            wrong = [i for i in range(len(h[2])) if h[2][i] != w[2][i]]
            return "file %d %s differs in data bytes %d..%d (%d bytes; held %s)" % (
                number, describe(h), wrong[0], wrong[-1], len(wrong), h[2][wrong[0]:wrong[0] + 4].hex())
    return "nothing"


# --- the operations ------------------------------------------------------------------------

def pattern(n, seed):
    return bytes((seed + i * 7 + (i >> 5)) & 0xFF for i in range(n))


INITIAL = [
    (0x8000, b"MODUL.VMD", pattern(100, 0x31)),
    (0x5A17, b"CROSS01.X0 ", pattern(60, 0x07)),
    (0x0001, b"PLAN2027.YPL ", pattern(40, 0xA0)),
]


def device_name(path):
    name = path.encode("cp1251")
    return name + b" " if len(name) % 2 == 0 else name


def ring_block(content):
    count = content[1029] | content[1030] << 8
    position, block = 1024, bytearray()
    for _ in range(count):
        block.append(content[position])
        position = 0 if position + 1 == len(content) else position + 1
    return bytes(block)


class Operation:
    def __init__(self, name, args, uploads=(), removes=None, erase=False, image=None):
        self.name = name
        self.args = args
        self.uploads = list(uploads)  # (device name, data)
        self.removes = removes        # index into the initial listing
        self.erase = erase
        self.image = image
        self.types = []               # types of the uploads, as the clean run stored them
        self.commands = []            # (code, arg) of each command in the clean run

    def promised(self, before):
        files = list(before)
        if self.erase:
            return []
        if self.removes is not None:
            del files[self.removes]
        for (name, data), file_type in zip(self.uploads, self.types):
            files.append((file_type, name, data))
        return files


def make_inputs(folder):
    os.makedirs(folder, exist_ok=True)
    plain = os.path.join(folder, "plain.ypl")
    ring = os.path.join(folder, "crossing.x0")
    first = os.path.join(folder, "first.ypl")
    second = os.path.join(folder, "second.ypl")
    small = os.path.join(folder, "small.fwb")
    big = os.path.join(folder, "big.fwb")
    contents = {plain: pattern(200, 0x11), first: pattern(70, 0x22), second: pattern(40, 0x33),
                small: pattern(100, 0x44), big: pattern(65535, 0x55)}
    # A ring block that wraps past the end of the file back to its start.
    ring_file = bytearray(pattern(1100, 0x66))
    ring_file[1029], ring_file[1030] = 120, 0
    contents[ring] = bytes(ring_file)
    for path, data in contents.items():
        with open(path, "wb") as out:
            out.write(data)
    return [
        Operation("ls", ["ls"]),
        Operation("put file", ["put", plain], [(device_name(plain), contents[plain])]),
        Operation("put ring .x0", ["put", ring], [(device_name(ring), ring_block(contents[ring]))]),
        Operation("put two files", ["put", first, second],
                  [(device_name(first), contents[first]), (device_name(second), contents[second])]),
        Operation("rm number", ["rm", "2"], removes=1),
        Operation("rm --name", ["rm", "--name", "CROSS01.X0"], removes=1),
        Operation("erase --yes", ["erase", "--yes"], erase=True),
        Operation("flash small", ["flash", small], image=contents[small]),
        Operation("flash 65535", ["flash", big], image=contents[big]),
    ]


# --- the faults ----------------------------------------------------------------------------

PROGRAM, VERIFY = 1, 2
RECOVERABLE = {"answer lost", "answer twice", "noise before answer", "damaged before answer"}


class Fault:
    def __init__(self, name, args, moments=True, applies=lambda op: True, signals="cli"):
        self.name = name
        self.args = args  # f(N, op) -> simulator arguments
        self.moments = moments
        self.applies = applies
        self.signals = signals  # whose process id the simulator's --signal-after is aimed at


def verify_error_args(n, op):
    code, arg = op.commands[n - 1]
    return ["--verify-error", str(arg)]


FAULTS = [
    Fault("hang-up after N", lambda n, op: ["--hangup-after", str(n)]),
    Fault("silent after N", lambda n, op: ["--silence-after", str(n)]),
    Fault("silent after pulling N", lambda n, op: ["--silent-after-pull", str(n)]),
    Fault("answer lost", lambda n, op: ["--lose-answer", str(n)]),
    Fault("answer twice", lambda n, op: ["--answer-twice", str(n)]),
    Fault("noise before answer", lambda n, op: ["--noise-before-answer", str(n)]),
    Fault("damaged before answer", lambda n, op: ["--damaged-before-answer", str(n)]),
    Fault("create stores nothing", lambda n, op: ["--create-stores-nothing"], moments=False,
          applies=lambda op: bool(op.uploads)),
    Fault("full directory", lambda n, op: ["--full-directory"], moments=False, applies=lambda op: bool(op.uploads)),
    Fault("verify error at N", verify_error_args, applies=lambda op: op.image is not None),
    Fault("SIGINT after N", lambda n, op: ["--signal-after", str(n), "--signal", "INT"]),
    Fault("SIGTERM after N", lambda n, op: ["--signal-after", str(n), "--signal", "TERM"]),
]

# Through a device server: ser2net stopped by SIGTERM from the simulator right after its
# answer to command N went out, whether or not the server passed that answer on.
NETWORK_FAULTS = [
    Fault("server killed after N", lambda n, op: ["--signal-after", str(n), "--signal", "TERM"], signals="server"),
]


def moments(fault, op, full):
    """Command indexes to strike at: all of them, or a fixed few that cover the stages."""
    if not fault.moments:
        return [None]
    count = len(op.commands)
    every = list(range(1, count + 1))
    if fault.name.startswith("verify error"):
        every = [n for n in every if op.commands[n - 1][0] in (PROGRAM, VERIFY)]
    if full:
        if len(every) <= 400:
            return every
        # The big image: both ends, both sides of the turn from programming to verifying,
        # and every 64th chunk between.
        turn = next(i for i, n in enumerate(every) if op.commands[n - 1][0] == VERIFY)
        picked = set(every[:20] + every[-20:] + every[max(0, turn - 10):turn + 10] + every[::64])
        return sorted(picked)
    # The sample: the first command, the first that changes the device, one in its middle,
    # and the last.
    changing = [n for n in every if op.commands[n - 1][0] in (1, 2, 19, 20, 21, 22)]
    sample = {every[0], every[-1]}
    if changing:
        sample.add(changing[0])
        sample.add(changing[len(changing) // 2])
    else:
        sample.add(every[len(every) // 2])
    return sorted(sample)


# --- running -------------------------------------------------------------------------------

LIVE = set()  # the simulators and programs running now, ended when the sweep is stopped
LIVE_LOCK = threading.Lock()


STOPPING = threading.Event()


def interrupted(*_):
    raise KeyboardInterrupt()


def spawn(args, **kwargs):
    with LIVE_LOCK:
        if STOPPING.is_set():
            raise RuntimeError("the sweep is stopping")
        process = subprocess.Popen(args, start_new_session=True, **kwargs)
        LIVE.add(process)
    return process


def reaped(process):
    with LIVE_LOCK:
        LIVE.discard(process)


def end_all():
    with LIVE_LOCK:
        STOPPING.set()
        for process in LIVE:
            if process.poll() is None:
                process.kill()

class Tools:
    def __init__(self, build, network=False):
        self.cli = os.path.abspath(os.path.join(build, "cli", "brimsel-cli"))
        self.sim = os.path.abspath(os.path.join(build, "tools", "brimsel-sim"))
        self.ser2net = None
        if network:
            # A user's path may leave out the system folders Debian installs it in.
            path = os.environ.get("PATH", "") + ":/usr/sbin:/sbin:/usr/local/sbin"
            self.ser2net = shutil.which("ser2net", path=path)
            if self.ser2net is None:
                raise SystemExit("oracle: --network needs ser2net (Debian: apt-get install ser2net)")


def start_sim(tools, run, extra):
    args = [tools.sim, "--link", os.path.join(run, "port"), "--store", os.path.join(run, "store"),
            "--command-log", os.path.join(run, "commands")] + extra
    sim = spawn(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    sim.stdout.readline()  # the port path: the store is loaded and the link made
    return sim


def listening_port(pid):
    """The TCP port the process listens on: a socket of its own that /proc/net/tcp lists as
    listening (state 0A)."""
    sockets = set()
    folder = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(folder):
            try:
                target = os.readlink(os.path.join(folder, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                sockets.add(target[8:-1])
    except OSError:
        return None
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if len(fields) > 9 and fields[3] == "0A" and fields[9] in sockets:
                return int(fields[1].split(":")[1], 16)
    return None


def start_server(tools, run, port=0):
    """ser2net in front of the simulator's port: a raw accepter on 127.0.0.1, tuned as
    brimsel-cli advises (no Nagle, no waiting for more characters), on `port` or one the
    system picks. Returns the process and its port once the accepter listens; its id is
    in run/server-pid for the simulator's signal."""
    config = os.path.join(run, "ser2net.yaml")
    with open(config, "w") as out:
        out.write("connection: &device\n"
                  "  accepter: tcp(nodelay),127.0.0.1,%d\n"
                  "  connector: serialdev,%s,1000000o81,local\n"
                  "  options:\n    chardelay: false\n    kickolduser: true\n" % (port, os.path.join(run, "port")))
    with open(os.path.join(run, "ser2net.log"), "ab") as log:
        # -n: in the foreground, so the child is the server; -u: no lock files in the
        # system's lock folder.
        server = spawn([tools.ser2net, "-n", "-u", "-c", config], stdout=log, stderr=log)
    deadline = time.time() + 20
    while True:
        listening = listening_port(server.pid)
        if listening is not None:
            break
        if server.poll() is not None or time.time() > deadline:
            stop(server)
            with open(os.path.join(run, "ser2net.log"), errors="replace") as log:
                raise RuntimeError("ser2net did not listen: " + log.read().strip())
        time.sleep(0.01)
    with open(os.path.join(run, "server-pid"), "w") as out:
        out.write("%d\n" % server.pid)
    return server, listening


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    process.stdout and process.stdout.close()
    reaped(process)


def run_cli(tools, run, args, pid_file=None, limit=HARD_LIMIT):
    env = dict(os.environ, HOME=run, XDG_CONFIG_HOME=os.path.join(run, "config"), QT_QPA_PLATFORM="offscreen")
    if pid_file:
        command = ["sh", "-c", 'echo $$ > "$0"; exec "$@"', pid_file] + args
    else:
        command = args
    started = time.time()
    process = spawn(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    try:
        out, err = process.communicate(timeout=limit)
        ended = time.time()
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        ended = None
    reaped(process)
    return process.returncode, out, err, started, ended


def last_answer(run):
    answered = None
    try:
        with open(os.path.join(run, "commands")) as log:
            for line in log:
                fields = line.split()
                if len(fields) == 4 and fields[3] != "-":
                    answered = float(fields[3])
    except FileNotFoundError:
        pass
    return answered


def command_log(run):
    commands = []
    with open(os.path.join(run, "commands")) as log:
        for line in log:
            fields = line.split()
            commands.append((int(fields[1]), int(fields[2])))
    return commands


class Result:
    def __init__(self, op, fault, moment, repeats):
        self.op, self.fault, self.moment, self.repeats = op, fault, moment, repeats
        self.violations = []  # (rule, text)
        self.seconds = 0.0
        self.command = ""
        self.server_port = None  # the server's TCP port, where the run went through one

    def violate(self, rule, text):
        self.violations.append((rule, text))


def run_one(tools, op, fault, moment, repeats, base, keep):
    result = Result(op, fault, moment, repeats)
    run = tempfile.mkdtemp(prefix="run-", dir=base)
    write_store(os.path.join(run, "store"), INITIAL)
    extra = (fault.args(moment, op) if fault else []) + (["--execute-repeats"] if repeats else [])
    pid_file = os.path.join(run, "pid")
    if fault and "--signal-after" in extra:
        extra += ["--signal-pid-file", os.path.join(run, "server-pid") if fault.signals == "server" else pid_file]
    sim = start_sim(tools, run, extra)
    server = None
    result.command = "scripts/oracle.sh%s --op %s --fault %s%s --repeats %s" % (
        " --network" if tools.ser2net else "", shlex.quote(op.name), shlex.quote(fault.name),
        " --moment %d" % moment if moment else "", "yes" if repeats else "no")
    try:
        port = os.path.join(run, "port")
        if tools.ser2net:
            server, tcp_port = start_server(tools, run)
            port = "socket://127.0.0.1:%d" % tcp_port
            result.server_port = tcp_port
        cli_args = [tools.cli, "--port", port, "--device", "console", "--events"] + op.args
        before, image_before = read_store(os.path.join(run, "store"))
        code, out, err, started, ended = run_cli(tools, run, cli_args,
                                                 pid_file if fault and fault.signals == "cli" else None)
    finally:
        if server:
            stop(server)
        stop(sim)
    after, image_after = read_store(os.path.join(run, "store"))
    said = Said(code, out, err)
    answered = last_answer(run) or started
    if ended is None:
        result.violate(5, "did not end within %.0f s" % HARD_LIMIT)
        result.seconds = HARD_LIMIT
    else:
        result.seconds = ended - answered
        if result.seconds > WATCHDOG_GRACE:
            result.violate(5, "ended %.1f s after the device's last answer" % result.seconds)
    check(result, op, fault, said, before, after, image_before, image_after)
    if said.advice and code != 0:
        check_advice(result, tools, run, op, said, before, after)
    result.exit = code
    result.message = said.text.strip().replace("\n", " | ")[:600]
    if result.violations and keep:
        shutil.copytree(run, os.path.join(keep, os.path.basename(run)), dirs_exist_ok=True)
        with open(os.path.join(keep, os.path.basename(run), "outcome.txt"), "w") as note:
            note.write("%s\nexit %d\nstdout:\n%s\nstderr:\n%s\n" % (result.command, code, out, err))
    shutil.rmtree(run, ignore_errors=True)
    return result


def check(result, op, fault, said, before, after, image_before, image_after):
    promised = op.promised(before)
    image_promised = image_before
    if op.image is not None:
        image_promised = op.image + image_before[len(op.image):]
    name = fault.name if fault else ""

    # Rule 1: success is exactly what was promised.
    if said.exit == 0:
        if name == "verify error at N":
            result.violate(1, "exit 0 although the console reported a verification error")
        if after != promised:
            result.violate(1, "exit 0 but the device does not hold what was promised: " +
                           difference(after, promised))
        if image_after != image_promised:
            result.violate(1, "exit 0 but the image is not the one promised")
        listing = said.listing()
        if listing is not None and [(f.get("index"), f.get("size")) for f in listing] != \
                [(i + 1, len(f[2])) for i, f in enumerate(after)]:
            result.violate(3, "exit 0 with a listing that is not the device's")
        return

    # Rule 4: the ending is named for what happened.
    wanted = {"hang-up after N": {"line lost"}, "silent after N": {"no connection"},
              "silent after pulling N": {"no connection"}, "SIGINT after N": {"interrupted"},
              "SIGTERM after N": {"interrupted"}, "verify error at N": {"verify error"},
              "server killed after N": {"line lost"},
              "create stores nothing": {"not stored", "listing differs"},
              "full directory": {"not stored", "listing differs"}}.get(name)
    if name in RECOVERABLE and not result.repeats:
        result.violate(4, "gave up (exit %d, %s) on a fault the device recovers from" % (said.exit, said.ending))
    elif name in RECOVERABLE:
        if said.ending not in ("not stored", "listing differs"):
            result.violate(4, "ended as %s (exit %d) on a device that answered everything" % (said.ending, said.exit))
    elif wanted is not None and said.ending not in wanted and not (name == "full directory" and said.exit == 5):
        result.violate(4, "ended as %s (exit %d), not %s" % (said.ending, said.exit, " or ".join(sorted(wanted))))
    if said.ending == "verify error" and fault and name == "verify error at N" and said.verify_address is not None:
        struck = op.commands[result.moment - 1][1]
        if said.verify_address != struck:
            result.violate(2, "verification error named at %Xh, struck at %Xh" % (said.verify_address, struck))

    # Rule 3: a number the message gives is the number of the file it names.
    for match, held in ((said.cut_upload, True), (said.may_hold, False)):
        if not match:
            continue
        number, named = int(match.group("number")), match.group("name").strip('"').strip()
        if 1 <= number <= len(after):
            there = after[number - 1][1].decode("cp1251", "replace").strip()
            if there != named and os.path.basename(there) != os.path.basename(named):
                result.violate(3, "the message gives number %d for %s; number %d is %s" % (
                    number, named, number, describe(after[number - 1])))
        elif held:
            result.violate(3, "the message says the device holds %s as number %d; it holds %d files" % (
                named, number, len(after)))

    # Rule 2: as before, as promised, or as the message says; nothing else changed.
    if op.image is not None:
        if after != before:
            result.violate(2, "an image write changed the files")
        check_image(result, op, said, image_before, image_after)
        return
    if after == before or after == promised:
        return
    explain_files(result, op, said, before, after)


def check_image(result, op, said, image_before, image_after):
    image = op.image
    if image_after == image_before or image_after[:len(image)] == image and \
            image_after[len(image):] == image_before[len(image):]:
        return
    if said.ending == "verify error":
        return  # the message says the console does not hold the image as sent
    cut = said.image_programming
    if not cut:
        result.violate(2, "the image is partly programmed and the message does not say so")
        return
    done = int(cut.group("done"))
    changed = [i for i in range(len(image_after)) if image_after[i] != image_before[i]]
    if image_after[:done] != image[:done]:
        result.violate(2, "the message says %d bytes were programmed; the console holds fewer" % done)
    elif changed and changed[-1] >= done + 32:
        result.violate(2, "the message says %d bytes were programmed; the console was programmed up to %d" % (
            done, changed[-1] + 1))


def explain_files(result, op, said, before, after):
    """The store differs from before and from the promise: the message must say how."""
    # What stayed: the files of `before` that are still there, in order.
    kept = [f for f in before if f in after]
    removed = [f for f in before if f not in after]
    target = before[op.removes] if op.removes is not None else None
    for f in removed:
        if f != target and not said.names(f[1]):
            result.violate(2, "%s was deleted and the message does not say so" % describe(f))
    added = [(i, f) for i, f in enumerate(after) if f not in before or after.count(f) > before.count(f)]
    added_index = {i for i, _ in added}
    if [f for i, f in enumerate(after) if i not in added_index] != kept:
        result.violate(2, "the files that stayed are reordered or changed")
    uploads = {name: data for name, data in op.uploads}
    for i, f in added:
        number = i + 1
        data = uploads.get(f[1])
        if data is None:
            result.violate(2, "the device holds %s, which no upload made" % describe(f))
            continue
        if not said.names(f[1]):
            result.violate(2, "the device holds %s as number %d and the message does not name it" % (
                describe(f), number))
            continue
        numbers = [int(n) for pair in said.NUMBERS.findall(said.text) for n in pair if n]
        whole = f[2] == data
        if whole and after.count(f) == 1:
            continue  # stored whole and named
        if number not in numbers:
            result.violate(3, "the message names %s but not its number %d in the listing (numbers said: %s)" % (
                describe(f), number, numbers or "none"))
        cut = said.cut_upload
        if cut and not whole:
            went = int(cut.group("went"))
            if f[2][:went] != data[:went]:
                result.violate(2, "the message says %d bytes of %s went; the device holds fewer" % (went, describe(f)))
            if len(f[2]) != len(data):
                result.violate(2, "%s is held at another size than the upload's" % describe(f))


def check_advice(result, tools, run, op, said, before, after):
    """Rule 3: the advice, typed as printed, removes exactly the incomplete file."""
    uploads = set(op.uploads)

    def whole(f):
        return (f[1], f[2]) in uploads

    for advice in said.advice:
        words = shlex.split(advice)
        words[0] = tools.cli
        sim = start_sim(tools, run, [])
        server = None
        try:
            # The advice names the server's port: a server is started again on it.
            if result.server_port is not None:
                server, _ = start_server(tools, run, result.server_port)
            code, out, err, _, ended = run_cli(tools, run, words, limit=ADVICE_LIMIT)
        finally:
            if server:
                stop(server)
            stop(sim)
        now, _ = read_store(os.path.join(run, "store"))
        gone = [f for f in after if after.count(f) > now.count(f)]
        # A file that was there before, or an upload stored whole of which no copy is left;
        # an upload the message calls perhaps incomplete may go, whole or not.
        perhaps = said.cut_upload is not None and said.cut_upload.group("perhaps")
        good = [f for f in gone if f in before or whole(f) and f not in now and not perhaps]
        left = [f for f in now if f not in before and not whole(f)]
        if ended is None:
            result.violate(3, "the advice `%s` did not end" % advice)
        elif good:
            result.violate(3, "the advice `%s` deleted good file %s" % (advice, ", ".join(describe(f) for f in good)))
        elif left:
            result.violate(3, "the advice `%s` left the incomplete file %s (exit %d: %s)" % (
                advice, describe(left[0]), code, err.strip().splitlines()[-1] if err.strip() else ""))
        after = now


# --- the sweep ------------------------------------------------------------------------------

def calibrate(tools, op, base):
    """A clean run: the commands of the operation, and the types the uploads are stored as."""
    run = tempfile.mkdtemp(prefix="clean-", dir=base)
    write_store(os.path.join(run, "store"), INITIAL)
    sim = start_sim(tools, run, [])
    server = None
    try:
        port = os.path.join(run, "port")
        if tools.ser2net:
            server, tcp_port = start_server(tools, run)
            port = "socket://127.0.0.1:%d" % tcp_port
        code, out, err, _, _ = run_cli(tools, run, [tools.cli, "--port", port, "--device",
                                                    "console", "--events"] + op.args)
    finally:
        if server:
            stop(server)
        stop(sim)
    if code != 0:
        raise SystemExit("oracle: a clean run of %s failed (exit %d): %s" % (op.name, code, err.strip()))
    after, image = read_store(os.path.join(run, "store"))
    op.commands = command_log(run)
    op.types = [f[0] for f in after[len(INITIAL) - (1 if op.removes is not None else 0):]] if op.uploads else []
    shutil.rmtree(run, ignore_errors=True)
    expected = op.promised(list(INITIAL))
    if after != expected:
        raise SystemExit("oracle: a clean run of %s left %s, expected %s" % (
            op.name, [describe(f) for f in after], [describe(f) for f in expected]))
    if op.image is not None and image[:len(op.image)] != op.image:
        raise SystemExit("oracle: a clean run of %s did not program the image" % op.name)


def main():
    signal.signal(signal.SIGTERM, interrupted)
    parser = argparse.ArgumentParser(description="brimsel-cli against the simulated device under faults")
    parser.add_argument("--build", default="build")
    parser.add_argument("--full", action="store_true", help="every moment N, not the sample")
    parser.add_argument("--jobs", type=int, default=16)
    parser.add_argument("--table", help="also write the table to this file")
    parser.add_argument("--only", help="operations or faults whose name holds this text")
    parser.add_argument("--keep", help="copy the folders of runs with violations here")
    parser.add_argument("--op", help="only the operation of exactly this name")
    parser.add_argument("--fault", help="only the fault of exactly this name")
    parser.add_argument("--moment", type=int, help="only this moment N")
    parser.add_argument("--repeats", choices=("no", "yes"), help="only without or only with --execute-repeats")
    parser.add_argument("--network", action="store_true",
                        help="through ser2net (socket://), the server killed after command N")
    options = parser.parse_args()
    tools = Tools(options.build, options.network)
    faults = NETWORK_FAULTS if options.network else FAULTS
    base = tempfile.mkdtemp(prefix="brimsel-oracle-")
    try:
        ops = make_inputs(os.path.join(base, "input"))
        for op in ops:
            calibrate(tools, op, base)
        runs = []
        for op in ops:
            for fault in faults:
                if not fault.applies(op):
                    continue
                if options.only and options.only not in op.name and options.only not in fault.name:
                    continue
                if options.op and options.op != op.name or options.fault and options.fault != fault.name:
                    continue
                # Through a server, the default device only: whether the device keeps a
                # memory of commands is the serial sample's concern, and the sample is kept
                # small.
                for repeats in (False,) if options.network else (False, True):
                    if options.repeats and repeats != (options.repeats == "yes"):
                        continue
                    chosen = moments(fault, op, options.full)
                    if options.moment is not None:
                        chosen = [options.moment] if fault.moments else chosen
                    for moment in chosen:
                        runs.append((op, fault, moment, repeats))
        started = time.time()
        print("oracle: %d runs, %d at once" % (len(runs), options.jobs), flush=True)
        results = []
        lock = threading.Lock()
        pool = concurrent.futures.ThreadPoolExecutor(options.jobs)
        try:
            futures = [pool.submit(run_one, tools, *r, base, options.keep) for r in runs]
            for future in concurrent.futures.as_completed(futures):
                result = future.result()
                with lock:
                    results.append(result)
                    if len(results) % 100 == 0:
                        print("oracle: %d of %d runs done" % (len(results), len(runs)), flush=True)
        except BaseException:
            pool.shutdown(wait=False, cancel_futures=True)
            end_all()
            raise
        pool.shutdown()
        report(results, ops, options, time.time() - started)
        return 1 if any(r.violations for r in results) else 0
    finally:
        shutil.rmtree(base, ignore_errors=True)


def report(results, ops, options, seconds):
    rows = {}
    for r in results:
        key = (r.op.name, r.fault.name if r.fault else "none")
        row = rows.setdefault(key, [0, 0, 0.0])
        row[0] += 1
        row[1] += 1 if r.violations else 0
        row[2] = max(row[2], r.seconds)
    lines = ["| operation | fault | runs | violations | longest to end (s) |", "|---|---|---:|---:|---:|"]
    for op in ops:
        for fault in FAULTS + NETWORK_FAULTS:
            key = (op.name, fault.name)
            if key in rows:
                runs, bad, longest = rows[key]
                lines.append("| %s | %s | %d | %d | %.1f |" % (op.name, fault.name, runs, bad, longest))
    bad_runs = [r for r in results if r.violations]
    lines.append("")
    lines.append("%s%s: %d runs, %d with violations, %.0f s" % (
        "full sweep" if options.full else "sample", " through ser2net" if options.network else "",
        len(results), len(bad_runs), seconds))
    table = "\n".join(lines)
    print(table)
    if bad_runs:
        print("\nviolations (rule: what; then the run):")
        for r in sorted(bad_runs, key=lambda r: (r.op.name, r.fault.name, r.repeats, r.moment or 0)):
            for rule, text in r.violations:
                print("  rule %d: %s: %s at N=%s%s: %s" % (rule, r.op.name, r.fault.name, r.moment,
                                                         " (execute-repeats)" if r.repeats else "", text))
            print("      exit %d: %s" % (r.exit, r.message[:300]))
            print("      %s" % r.command)
    if options.table:
        with open(options.table, "w") as out:
            out.write(table + "\n")
            for r in sorted(bad_runs, key=lambda r: (r.op.name, r.fault.name, r.repeats, r.moment or 0)):
                for rule, text in r.violations:
                    out.write("rule %d: %s: %s at N=%s%s: %s\n" % (rule, r.op.name, r.fault.name, r.moment,
                                                                  " (execute-repeats)" if r.repeats else "", text))
                out.write("    exit %d: %s\n    %s\n" % (r.exit, r.message[:300], r.command))


if __name__ == "__main__":
    sys.exit(main())
