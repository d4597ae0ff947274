"""The lab node: the initial speaker started with "-p DIR init" on the lab
configuration, driven through its console pipe."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = None
LAB_CONFIG = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts", "lab.config")

READY = b"System: Congratulations, you have all blocks: 0"
PROMPT = b"Please enter the command: "
LOCK_LINE = b"[fileLocsker] Only one running instance of the program is possible. EXIT"
DESTROY_LINES = [b"TAppCore.Destroy [1]", b"TAppCore.Destroy [2]", b"TAppCore.Destroy [3] ConsensusCore.Free",
                 b"TAppCore.Destroy [4]", b"TAppCore.Destroy [5] WebServer.Free", b"TAppCore.Destroy [6] Net.Free",
                 b"TAppCore.Destroy [7] BlockChain.Free", b"TAppCore.Destroy [8] WalletCore.Free",
                 b"TAppCore.Destroy [9] Config.Free", b"TAppCore.Destroy [10] Notifyer.Free",
                 b"TAppCore.Destroy [_]"]
WAIT = 120  # seconds for an outcome on a loaded machine


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_lab_config(folder):
    """scripts/lab.config with only its ports changed to free ones."""
    with open(LAB_CONFIG, "rb") as f:
        config = json.loads(f.read())
    port = str(free_port())
    config["NetConfig"]["ServerPort"] = port
    config["NetConfig"]["ClientPort"] = port
    config["NetConfig"]["WebServerPort"] = str(free_port())
    os.makedirs(os.path.join(folder, ".config"), exist_ok=True)
    with open(os.path.join(folder, ".config", ".config"), "w") as f:
        json.dump(config, f, indent=4)


class Node:
    """One running node; its output lines are gathered by a reader thread."""

    def __init__(self, folder, words=("init",)):
        self.proc = subprocess.Popen([PROGRAM, "-p", folder, *words], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._lines = []
        self._cv = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._cv:
                self._lines.append(line.rstrip(b"\r\n"))
                self._cv.notify_all()
        with self._cv:
            self._lines.append(None)
            self._cv.notify_all()

    def lines(self):
        with self._cv:
            return [l for l in self._lines if l is not None]

    def wait_for(self, text, since=0, timeout=WAIT):
        """The index of the first line from `since` on that holds `text`."""
        end = time.monotonic() + timeout
        with self._cv:
            while True:
                for i in range(since, len(self._lines)):
                    if self._lines[i] is None:
                        raise AssertionError("output ended before %r: %r" % (text, self.lines()[-20:]))
                    if text in self._lines[i]:
                        return i
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %r within %ss: %r" % (text, timeout, self.lines()[-20:]))
                self._cv.wait(left)

    def send(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def command(self, line, answer):
        """Sends the line and waits for the answer after it."""
        since = len(self.lines())
        self.send(line)
        i = self.wait_for(answer, since)
        return self.lines()[i]

    def finish(self, timeout=WAIT):
        code = self.proc.wait(timeout)
        self._reader.join(timeout)
        return code

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(WAIT)
        self._reader.join(WAIT)


class LabNode(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tevro_lab_")
        self.lab = os.path.join(self.tmp, "lab")
        os.mkdir(self.lab)
        write_lab_config(self.lab)
        self.nodes = []

    def tearDown(self):
        for node in self.nodes:
            node.kill()
            node.proc.stdin.close()
            node.proc.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, folder=None, words=("init",)):
        node = Node(folder or self.lab, words)
        self.nodes.append(node)
        return node

    def started(self):
        node = self.start()
        node.wait_for(READY)
        node.wait_for(PROMPT)
        return node

    def assert_quit(self, node):
        since = len(node.lines())
        node.send("quit")
        self.assertEqual(node.finish(), 0)
        tail = node.lines()[since:]
        found = [l for l in tail if l.startswith(b"TAppCore.Destroy")]
        self.assertEqual(found, DESTROY_LINES)

    def create_wallet(self, node, password):
        """createwallet as the README types it: the address at once, then, once
        accepted, the address again and its 47 words. Gives the address."""
        since = len(node.lines())
        line = node.command("createwallet -p " + password, b"Trying create your wallet: ")
        address = line.split(b"Trying create your wallet: ", 1)[1].strip().decode()
        self.assertTrue(address)
        node.wait_for(b"System: Ok. Your Wallet " + address.encode() + b" accepted.")
        i = node.wait_for(b"System: Your 47 words. Please Save him.", since)
        words_line = node.lines()[i]
        words = words_line.split(b"Please Save him.", 1)[1].split()
        self.assertEqual(len(words), 47, words_line)
        return address

    def balance(self, node, symbol, want):
        """getbalance until it shows `want` (an approval may still be under way)."""
        end = time.monotonic() + WAIT
        prefix = b"System: Your " + symbol.encode() + b" token balance is "
        while True:
            line = node.command("getbalance -t " + symbol, prefix)
            shown = line.split(prefix, 1)[1].strip()
            if shown == want.encode() or time.monotonic() > end:
                self.assertEqual(shown, want.encode(), line)
                return
            time.sleep(0.5)

    def check_chain(self, node):
        """checkbc: the progress line ends at 100% of the main chain's blocks."""
        since = len(node.lines())
        node.send("checkbc")
        # Earlier progress steps may share the line, each ended by a carriage return.
        done = re.compile(rb"CheckBlocks: (\d{4,})/\1 100%")
        end = time.monotonic() + WAIT
        while True:
            found = [m for l in node.lines()[since:] for m in [done.search(l)] if m]
            if found:
                return int(found[0].group(1))
            self.assertLess(time.monotonic(), end, node.lines()[since:])
            time.sleep(0.1)

    def test_readme_words(self):
        """The README's lab session, typed as written, and a restart after it."""
        node = self.started()
        addr1 = self.create_wallet(node, "PW1")
        addr2 = self.create_wallet(node, "PW2")
        self.assertNotEqual(addr1, addr2)
        node.command("openwallet -wa %s -p PW1" % addr1, b"Wallet " + addr1.encode() + b" successful open")
        # Each is answered at once, then accepted once written and registered.
        since = len(node.lines())
        node.command("createtoken -n Tevro -sn TVRC -d 8 -v 1000000", b"Trying create your Token. OwnerSign: ")
        node.wait_for(b"System: Ok. Your Token accepted.", since)
        self.balance(node, "TVRC", "1000000")
        since = len(node.lines())
        node.command("createtransfer -t TVRC -to %s -v 25" % addr2, b"Trying create your Transfer. OwnerSign: ")
        node.wait_for(b"System: Ok. Your Transfer accepted.", since)
        node.command("openwallet -wa %s -p PW2" % addr2, b"Wallet " + addr2.encode() + b" successful open")
        self.balance(node, "TVRC", "25")
        blocks = self.check_chain(node)
        # Two registrations, the token, its issue and the transfer.
        self.assertEqual(blocks, 5, node.lines()[-12:])
        since = len(node.lines())
        self.assert_quit(node)
        # The node's link to itself is lost once, and reported once.
        self.assertEqual(sum(b"Disconnect  IDNode: 0" in l for l in node.lines()[since:]), 1)

        # The next start finds the chain, checks it whole, and keeps the balances.
        again = self.start()
        again.wait_for(b"System: Congratulations, you have all blocks: %d" % blocks)
        again.wait_for(b"CheckBlocks: %04d/%04d 100%%" % (blocks, blocks))
        again.wait_for(PROMPT)
        again.command("openwallet -wa %s -p PW2" % addr2, b"Wallet " + addr2.encode() + b" successful open")
        self.balance(again, "TVRC", "25")
        self.assertEqual(self.check_chain(again), blocks)
        self.assert_quit(again)

    def test_start_answers_and_quit_in_order(self):
        node = self.started()
        lines = node.lines()
        banner = lines[:node.wait_for(READY)]
        for text in [b"LABNET StaticIP: 127.0.0.1", b"Path config: " + os.path.join(self.lab, ".config").encode(),
                     b"Path logs: ", b"Path BC: ", b"Path FI: ", b"Path CC: ", b"Welcome to the TEVRO blockchain",
                     b"System Check: Start Check"]:
            self.assertTrue(any(text in l for l in banner), text)
        self.assertIn(b"ECHO: check", node.command("check", b"ECHO: check"))
        self.assert_quit(node)

    def test_restart_keeps_the_folder_and_rotates_the_logs(self):
        first = self.started()
        self.assert_quit(first)
        second = self.started()
        self.assert_quit(second)
        stamped = [n for n in os.listdir(self.lab) if re.fullmatch(r"\d{8}_\d{6}\.lab-log(_\d+)?", n)]
        self.assertEqual(len(stamped), 2, os.listdir(self.lab))
        self.assertTrue(os.path.isfile(os.path.join(self.lab, ".lab-log", "AppCore.log")))
        for name in stamped:
            self.assertTrue(os.path.isfile(os.path.join(self.lab, name, "AppCore.log")), name)

    def test_sigterm_ends_in_order(self):
        node = self.started()
        node.proc.send_signal(signal.SIGTERM)
        self.assertEqual(node.finish(), 0)
        self.assertEqual([l for l in node.lines() if l.startswith(b"TAppCore.Destroy")], DESTROY_LINES)

    def test_killed_node_starts_again(self):
        node = self.started()
        node.proc.send_signal(signal.SIGKILL)
        node.kill()
        again = self.started()
        self.assert_quit(again)

    def test_second_copy_on_the_folder_ends(self):
        first = self.started()
        second = self.start()
        second.proc.stdin.close()
        self.assertEqual(second.finish(), 1)
        self.assertTrue(any(LOCK_LINE in l for l in second.lines()), second.lines())
        self.assertFalse(any(READY in l for l in second.lines()))
        self.assertIn(b"ECHO: check", first.command("check", b"ECHO: check"))
        self.assert_quit(first)

    def test_folder_without_configuration(self):
        empty = os.path.join(self.tmp, "empty")
        os.mkdir(empty)
        node = self.start(empty)
        node.wait_for(b"System: Error, badconfig. Path: " + os.path.join(empty, ".config").encode())
        node.wait_for(b"System: Press any key...")
        node.proc.stdin.close()
        self.assertEqual(node.finish(), 1)


if __name__ == "__main__":
    PROGRAM = os.path.realpath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
