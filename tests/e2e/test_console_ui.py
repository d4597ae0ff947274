"""The console UI driven through a pipe: tool_console_ui (built beside the
program) runs it with the console line printer and a handler that shows every
command it gets as "HandleCommand <code> <args...>"."""
import os
import re
import signal
import subprocess
import sys
import threading
import time
import unittest

TOOL = None
TIME = re.compile(rb"^\[\d\d:\d\d:\d\d\.\d{3}\] ")
QUIT_LINES = [b"TConsoleUI.RunCommand TCommandsNames.quit", b"The application is exiting, please wait..."]


class Running:
    """The tool with its output collected as it comes."""

    def __init__(self, stdin=subprocess.PIPE, words=()):
        self.proc = subprocess.Popen([TOOL, *words], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = b""
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for chunk in iter(lambda: self.proc.stdout.read1(4096), b""):
            with self.lock:
                self.out += chunk

    def send(self, text):
        self.proc.stdin.write(text)
        self.proc.stdin.flush()

    def lines(self):
        """The lines printed so far, time stamps removed."""
        with self.lock:
            out = self.out
        return [TIME.sub(b"", line) for line in out.split(b"\n")[:-1]]

    def wait_for_line(self, line, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if line in self.lines():
                return time.monotonic()
            time.sleep(0.02)
        raise AssertionError("no line %r in %r" % (line, self.lines()))

    def finish(self, timeout=30):
        code = self.proc.wait(timeout=timeout)
        self.reader.join(timeout=5)
        self.proc.stderr.read()
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=5)
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if f is not None and not f.closed:
                try:
                    f.close()
                except BrokenPipeError:
                    pass

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class ConsoleUI(unittest.TestCase):
    def setUp(self):
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.close()

    def start(self, stdin=subprocess.PIPE, words=()):
        run = Running(stdin, words)
        self.runs.append(run)
        return run

    def assert_ends_after_grace(self, run, since):
        code = run.finish()
        elapsed = time.monotonic() - since
        self.assertEqual(code, 0)
        self.assertGreater(elapsed, 4.0)
        self.assertLess(elapsed, 20.0)

    def test_lines_reach_the_handler_and_quit_ends_the_program(self):
        run = self.start()
        run.send(b"openwallet -wa A -p B\n"
                 b"createtransfer -t -to X -v 5\r\n"
                 b"newservicedata -ns S -d hello  -x world\n"
                 b"\n   \n"
                 b"  help\n"
                 b"createwallet -p \x1b[2J\x9b\xc2\x9b\n"
                 b"help\n"
                 b"check\n")
        run.wait_for_line(b"ECHO: check")
        run.send(b"quit\n")
        shown = run.wait_for_line(QUIT_LINES[1])
        self.assert_ends_after_grace(run, shown)
        lines = run.lines()
        body = lines[:lines.index(QUIT_LINES[1]) + 1]
        help_lines = [l for l in body if l.startswith(b"    ")]
        self.assertEqual(len(help_lines), 18)
        self.assertEqual(help_lines[0], b"    ----------- info parameters -----------")
        self.assertEqual([l for l in body if not l.startswith(b"    ")], [
            b"HandleCommand 255",
            b"HandleCommand 1 wa A p B",
            b"HandleCommand 4 t  to X v 5",
            b"HandleCommand 13 ns S d hello  -x world",
            b"HandleCommand 252",
            b"TConsoleUI.RunCommand CommandName: badcommand",
            b"HandleCommand 0 p \\x1B[2J\\x9B\\x9B",
            b"ECHO: check",
        ] + QUIT_LINES)
        # Help lines carry no time stamp.
        with run.lock:
            raw = run.out
        self.assertIn(b"\n    help                                 Help\n", raw)
        # A pipe gets no escape bytes.
        self.assertNotIn(b"\x1b", raw)
        # Started without words, the modules print their finalization lines.
        self.assertEqual(sorted(lines[lines.index(QUIT_LINES[1]) + 1:]),
                         [b"finalization App.ConsoleMode", b"finalization UI.ConsoleUI",
                          b"finalization UI.ParserCommand"])

    def test_sigterm_and_sigint_end_the_program_as_quit_does(self):
        for signo in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signo):
                # With a command-line word no finalization line is printed.
                run = self.start(words=["init"])
                run.wait_for_line(b"HandleCommand 255")
                sent = time.monotonic()
                run.proc.send_signal(signo)
                run.wait_for_line(QUIT_LINES[1])
                # A later signal adds nothing.
                run.proc.send_signal(signo)
                self.assert_ends_after_grace(run, sent)
                self.assertEqual(run.lines(), [b"HandleCommand 255"] + QUIT_LINES)

    def test_end_of_input_leaves_the_program_running(self):
        closed = self.start()
        closed.proc.stdin.close()
        empty = self.start(stdin=subprocess.DEVNULL)
        for run in (closed, empty):
            run.wait_for_line(b"HandleCommand 255")
        time.sleep(1.5)
        for run in (closed, empty):
            self.assertIsNone(run.proc.poll())
            # Waiting, not spinning on empty reads.
            self.assertLess(run.cpu_seconds(), 1.0)
            run.proc.send_signal(signal.SIGTERM)
        sent = time.monotonic()
        for run in (closed, empty):
            self.assert_ends_after_grace(run, sent)
            self.assertEqual(run.lines()[:3], [b"HandleCommand 255"] + QUIT_LINES)


if __name__ == "__main__":
    TOOL = os.path.join(os.path.dirname(os.path.realpath(sys.argv[1])), "tool_console_ui")
    unittest.main(argv=[sys.argv[0]], verbosity=2)
