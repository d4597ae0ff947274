"""Stream framing of the peer network, driven over loopback against the echo
tool built beside the program: each frame sent must come back whole and
unchanged, lengths of 0 or below are skipped, and a frame announced at the
limit ends the connection."""
import os
import socket
import struct
import subprocess
import sys
import time
import unittest

TOOL = None
LIMIT = 104857600
WAIT = 20.0


def frame(body):
    return struct.pack("<i", len(body)) + body


def recv_exact(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(min(1 << 20, n - len(data)))
        if not chunk:
            break
        data += chunk
    return bytes(data)


def sees_close(sock):
    """True when the peer ends the stream (orderly or by a reset) in time."""
    try:
        while sock.recv(4096):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


class NetFraming(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen([TOOL], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        cls.port = int(cls.proc.stdout.readline().decode().strip())

    @classmethod
    def tearDownClass(cls):
        cls.proc.stdin.close()
        if cls.proc.wait(timeout=60) != 0:
            raise AssertionError("the echo tool did not end cleanly")

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=WAIT)
        self.addCleanup(s.close)
        return s

    def test_chunks_give_whole_frames_back(self):
        hello, second = frame(b"hello"), frame(b"second frame")
        heart_beat = bytes.fromhex("0c000000240300000000000000 00c01c".replace(" ", ""))
        cases = [
            ("one frame", [hello], hello),
            ("two frames in one chunk", [hello + second], hello + second),
            ("length split 2 + 2 with the frame", [hello[:2], hello[2:]], hello),
            ("frame over three chunks", [hello[:5], hello[5:7], hello[7:]], hello),
            ("zero length skipped", [struct.pack("<i", 0) + hello], hello),
            ("negative length skipped", [struct.pack("<i", -5) + hello], hello),
            ("heart-beat", [heart_beat], heart_beat),
        ]
        for name, chunks, want in cases:
            with self.subTest(name):
                s = self.connect()
                for p in chunks:
                    s.sendall(p)
                    time.sleep(0.02)  # separate chunks arrive as separate reads
                self.assertEqual(recv_exact(s, len(want)), want)

    def test_length_at_the_limit_ends_the_connection(self):
        s = self.connect()
        s.sendall(frame(b"a") + struct.pack("<i", LIMIT))
        self.assertEqual(recv_exact(s, 5), frame(b"a"))
        s.sendall(b"\x01")
        self.assertTrue(sees_close(s))

    def test_length_below_the_limit_is_gathered_whole(self):
        s = self.connect()
        body = bytes([7]) * (LIMIT - 1)
        s.sendall(frame(b"a") + struct.pack("<i", len(body)))
        self.assertEqual(recv_exact(s, 5), frame(b"a"))
        s.sendall(body)
        self.assertEqual(recv_exact(s, 4 + len(body)), frame(body))


if __name__ == "__main__":
    TOOL = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "tool_net_echo")
    unittest.main(argv=sys.argv[:1])
