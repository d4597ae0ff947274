"""Support for black-box tests that run several nodes on loopback: each node
in a work folder of its own (also its current folder), its configuration
written before it starts, its console read on a thread, lines typed into it,
and the node stopped or paused by its own process id."""
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import threading
import time

# The time stamp a console line starts with, "[hh:nn:ss.zzz] " or, for the
# consensus engine's lines, " [hh:nn:ss.zzz][iteration]".
STAMP = re.compile(r"^\s?\[\d\d:\d\d:\d\d\.\d{3}\](\[\d+\])?\s?")
SANITIZER = re.compile(r"ERROR: (Address|Leak|Thread|Undefined)Sanitizer|runtime error: ")

# The laboratory network's preset, as the node writes it for LABNET; the ports
# are replaced by free ones.
LAB_PRESET = {
    "NetConfig": {
        "TypeNet": "LABNET",
        "StaticIP": "127.0.0.1",
        "ConnectTo": ["127.0.0.1"],
        "ApprovedConnections": [],
        "ServerPort": "30000",
        "ClientPort": "30000",
        "WebServerPort": "20000",
        "NodeState": "Validator",
        "Wallet": "",
        "Pass": "",
        "HidePass": False,
    },
    "APIConfig": {"Server": False, "APIName": "NjioCbxz", "APIKey": "Tazgrun"},
}

# Packet types of the block-count exchange and the frame head around a packet.
CMD_REQUEST_COUNT_BLOCK = 5
CMD_RESPONSE_COUNT_BLOCK = 6


def lab_template(repo_root=None):
    """The configuration a lab node starts from: scripts/lab.config when the
    repository has one that reads as JSON, otherwise the built-in preset."""
    if repo_root:
        path = os.path.join(repo_root, "scripts", "lab.config")
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
            if isinstance(doc.get("NetConfig"), dict):
                return doc
        except (OSError, ValueError):
            pass
    return json.loads(json.dumps(LAB_PRESET))


def free_ports(count):
    """COUNT distinct loopback ports that were free a moment ago."""
    holders, ports = [], []
    try:
        while len(ports) < count:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            holders.append(s)
            ports.append(s.getsockname()[1])
    finally:
        for s in holders:
            s.close()
    return ports


def packet(ptype, body=b""):
    """One packet in wire form inside its stream frame."""
    raw = struct.pack("<BQ", ptype, len(body)) + body
    return struct.pack("<i", len(raw)) + raw


def _read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def read_packet(sock):
    """(type, body) of the next frame on SOCK."""
    (length,) = struct.unpack("<i", _read_exact(sock, 4))
    if length < 9:
        raise ValueError("frame of %d bytes holds no packet" % length)
    raw = _read_exact(sock, length)
    ptype, size = struct.unpack("<BQ", raw[:9])
    if size != length - 9:
        raise ValueError("packet size %d in a frame of %d bytes" % (size, length))
    return ptype, raw[9:]


def count_probe(port, timeout=10.0):
    """The main-chain count the node on PORT answers to a count request, or
    None when it does not answer in time. Other packets the node sends first
    (its heart-beats, for instance) are passed over."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
            s.settimeout(timeout)
            s.sendall(packet(CMD_REQUEST_COUNT_BLOCK))
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                ptype, body = read_packet(s)
                if ptype == CMD_RESPONSE_COUNT_BLOCK and len(body) >= 8:
                    return struct.unpack("<Q", body[:8])[0]
    except (OSError, ValueError, ConnectionError):
        return None
    return None


def wait_until(what, probe, timeout, interval=0.25):
    """The first true value of PROBE() before TIMEOUT seconds; AssertionError
    naming WHAT otherwise."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= end:
            raise AssertionError("no %s within %.0f s" % (what, timeout))
        time.sleep(interval)


def files_of(folder):
    """Relative path -> bytes of every file under FOLDER."""
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


class Node:
    """One node program in its own work folder."""

    def __init__(self, program, root, name, repo_root=None):
        self.program = program
        self.name = name
        self.work = os.path.join(root, name)
        os.makedirs(self.work, exist_ok=True)
        self.repo_root = repo_root
        self.proc = None
        self.paused = False    # stopped by SIGSTOP: nothing is typed into it
        self.lines = []        # console lines of every run, time stamps removed
        self.arrivals = []     # monotonic time at which each console line was read
        self.errors = []       # standard-error lines of every run
        self.run_starts = []   # index into lines where each run began
        # Reentrant: a wait that fails composes its message under the lock.
        self.lock = threading.RLock()
        self.changed = threading.Condition(self.lock)
        self.readers = []
        # Every console and error line is also kept in a transcript beside the
        # work folder, so a failed run can be read afterwards.
        self.transcript = open(os.path.join(root, name + ".console"), "a", encoding="utf-8")

    # Folders of the laboratory network inside the work folder.
    def folder(self, kind):
        return os.path.join(self.work, ".lab-" + kind)

    @property
    def config_path(self):
        return os.path.join(self.work, ".config", ".config")

    def write_config(self, **net):
        """The configuration file with the NetConfig members given replaced."""
        doc = lab_template(self.repo_root)
        members = doc["NetConfig"]
        for key, value in net.items():
            # A member keeps the spelling and place the template gives it.
            same = [k for k in members if k.lower() == key.lower()]
            members[same[0] if same else key] = value
        os.makedirs(os.path.dirname(self.config_path), exist_ok=True)
        text = json.dumps(doc, indent=4).replace("\n", "\r\n")
        fd = os.open(self.config_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)

    def start(self, *words):
        """Start the program with "-p WORK" and WORDS; its lines are read on
        threads of their own."""
        assert self.proc is None or self.proc.poll() is not None, self.name + " still runs"
        self._close_pipes()
        self.proc = subprocess.Popen([self.program, "-p", self.work, *words], cwd=self.work,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        with self.lock:
            self.run_starts.append(len(self.lines))
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.errors), daemon=True)]
        for t in self.readers:
            t.start()

    def _read(self, stream, into):
        for raw in iter(stream.readline, b""):
            text = raw.decode("utf-8", "replace").rstrip("\r\n")
            with self.changed:
                self.transcript.write(("" if into is self.lines else "! ") + text + "\n")
                self.transcript.flush()
                into.append(STAMP.sub("", text))
                if into is self.lines:
                    self.arrivals.append(time.monotonic())
                self.changed.notify_all()

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None and not self.paused

    def type(self, line):
        """Type one console line."""
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def mark(self):
        """A position in the console lines; waits from it see only later lines."""
        with self.lock:
            return len(self.lines)

    def wait_for(self, pattern, timeout, since=None):
        """The match of the first console line from SINCE (by default the start
        of the current run) that PATTERN searches successfully. Fails when the
        node ends first or the deadline passes."""
        rx = re.compile(pattern)
        end = time.monotonic() + timeout
        with self.changed:
            i = self.run_starts[-1] if since is None else since
            while True:
                while i < len(self.lines):
                    m = rx.search(self.lines[i])
                    i += 1
                    if m:
                        return m
                if self.proc.poll() is not None and all(not t.is_alive() for t in self.readers):
                    raise AssertionError("%s ended (status %s) without a line matching %r\n%s"
                                         % (self.name, self.proc.returncode, pattern, self.tail_text()))
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError("%s showed no line matching %r within %.0f s\n%s"
                                         % (self.name, pattern, timeout, self.tail_text()))
                self.changed.wait(min(left, 0.5))

    def count_matching(self, pattern, since=0):
        rx = re.compile(pattern)
        with self.lock:
            return sum(1 for l in self.lines[since:] if rx.search(l))

    def last_match_time(self, pattern):
        """Arrival time of the last console line PATTERN matches, or None."""
        rx = re.compile(pattern)
        with self.lock:
            for i in range(len(self.lines) - 1, -1, -1):
                if rx.search(self.lines[i]):
                    return self.arrivals[i]
        return None

    def lines_since(self, since):
        with self.lock:
            return list(self.lines[since:])

    def tail_text(self, count=40):
        with self.lock:
            out = self.lines[-count:]
            err = self.errors[-count:]
        text = "--- last console lines of %s ---\n" % self.name + "\n".join(out)
        if err:
            text += "\n--- standard error ---\n" + "\n".join(err)
        return text

    def sanitizer_report(self):
        with self.lock:
            return [l for l in self.errors + self.lines if SANITIZER.search(l)]

    # Process control, by the process id of this node only.
    def send(self, signo):
        os.kill(self.proc.pid, signo)

    def pause(self):
        self.send(signal.SIGSTOP)
        self.paused = True

    def resume(self):
        self.send(signal.SIGCONT)
        self.paused = False

    def kill(self):
        self.send(signal.SIGKILL)
        return self.wait_exit(60)

    def terminate(self, timeout=120):
        self.send(signal.SIGTERM)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout):
        code = self.proc.wait(timeout=timeout)
        for t in self.readers:
            t.join(timeout=10)
        return code

    def close(self):
        """End the process if it still runs (cleanup after a failure)."""
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.kill(self.proc.pid, signal.SIGCONT)
                os.kill(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        self._close_pipes()
        self.transcript.close()

    def _close_pipes(self):
        """Close the pipes of the last run once its readers are done."""
        if self.proc is None:
            return
        for t in self.readers:
            t.join(timeout=10)
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                f.close()
            except (BrokenPipeError, OSError):
                pass

    def copy_folder_from(self, other, kind):
        """Copy OTHER's lab folder of KIND into this work folder."""
        dst = self.folder(kind)
        if os.path.exists(dst):
            shutil.rmtree(dst)
        shutil.copytree(other.folder(kind), dst)
