"""The one-shot words of the command line, checked byte for byte on the built program."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None

HELP_LINES = [
    "----------- info parameters -----------",
    "Version",
    "FullVersion",
    "----------- run parameters -----------",
    '-p "WORK_PATH"' + " " * 23 + "Set root dir for running app",
    "----------- until execute console application -----------",
    "  --- INFO: Node - command for work with node app. ---  ",
    "createwallet -p pswrd                Create wallet, pswrd - password",
    "help                                 Help",
    "quit                                 Quit",
    "node                                 Node",
    "check                                ECHO: check",
    "getwalletlist                        Getwalletlist",
    "openwallet -wa wlt -p pswrd          Open wallet: wlt-wallet, pswrd - password",
    "getbalance -t all                    Get balance all tokens, need open wallet",
    "getbalance -t NameToken              Get balance token, need open wallet: NameToken - name token",
    "createtransfer -t NameToken -to wlt -v Value        Create transfer: NameToken - name token, wlt-wallet, Value - value",
    "createtoken -n Name -sn NameToken -d 8 -v Value      Create token: Name, NameToken - 4 symbol in [A-Z], Value",
]


class OneShotWords(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tevro_oneshot_")
        # A copy of the program, so that the manifest lands in a folder of our own.
        self.prog = os.path.join(self.tmp, "TEVROConsole")
        shutil.copy2(PROGRAM, self.prog)
        self.home = os.path.join(self.tmp, "home")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_words(self, *words):
        p = subprocess.run([self.prog, *words], cwd=self.tmp, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def test_version_texts_have_no_line_end(self):
        for words, out in [(["Version"], b"2.0.1"), (["FullVersion"], b"2.0.1.1"),
                           (["GetLimitDate"], b"2026.09.26 00:00:00"),
                           (["Version", "extra"], b"2.0.1")]:
            code, stdout, stderr = self.run_words(*words)
            self.assertEqual((code, stdout), (0, out), words)
            self.assertEqual(stderr, b"", words)

    def test_help_words(self):
        real = os.path.realpath(self.prog)
        body = b"".join(("    " + line + "\n").encode() for line in HELP_LINES)
        for word in ["-h", "--help", "/?", "help"]:
            code, stdout, _ = self.run_words(word)
            self.assertEqual(code, 0, word)
            self.assertEqual(stdout, (real + " " + word + "\n").encode() + body, word)

    def test_missing_work_folder(self):
        missing = os.path.join(self.tmp, "no such folder")
        for words, shown in [(["-p", missing], missing), (["-p", missing, "false"], missing), (["-p"], "")]:
            code, stdout, _ = self.run_words(*words)
            self.assertEqual(code, 1, words)
            self.assertEqual(stdout, ('Path not exists: "' + shown + '"\n').encode(), words)
        # A file is not a folder.
        code, stdout, _ = self.run_words("-p", self.prog)
        self.assertEqual((code, stdout), (1, ('Path not exists: "' + self.prog + '"\n').encode()))

    def test_other_words_run_the_node(self):
        # A work folder without a configuration: the node starts, finds no
        # usable configuration, names its folder and ends at end of input.
        work = os.path.join(self.tmp, "work")
        os.mkdir(work)
        for words in [["-p", work], ["-p", work, "False"], ["-p", work, "init"]]:
            code, stdout, _ = self.run_words(*words)
            self.assertEqual(code, 1, words)
            self.assertIn(("System: Error, badconfig. Path: " + os.path.join(work, ".config")).encode(), stdout,
                          words)
            self.assertIn(b"System: Press any key...", stdout, words)
            self.assertFalse(os.path.exists(os.path.join(self.tmp, "manifest")))

    def test_manifest(self):
        with open(os.path.join(self.tmp, "manifest"), "wb") as f:
            f.write(b"old content\r\n" * 100)
        code, stdout, _ = self.run_words("GetManifest")
        self.assertEqual((code, stdout), (0, b""))
        with open(self.prog, "rb") as f:
            program = f.read()
        with open(os.path.join(self.tmp, "manifest"), "rb") as f:
            text = f.read()
        self.assertTrue(text.endswith(b"\r\n"))
        lines = text.split(b"\r\n")[:-1]
        expected = [
            b"Package: TEVROConsole",
            b"Version: 2.0.1",
            b"Section: TEVRO ",
            b"Priority: optional",
            b"Depends: TEVROConsole",
            b"Architecture: amd64",
            b"Essential: no",
            b"Installed-Size: " + str(len(program)).encode(),
            b"Maintainer: TEVRO",
            b"Description: ",
            b"Hash sha256: " + hashlib.sha256(program).hexdigest().encode(),
            b"FullVersion: 2.0.1.1",
        ]
        self.assertEqual(lines[:12], expected)
        self.assertEqual(len(lines), 13)
        self.assertRegex(lines[12].decode(), r"^DateCreate: \d{8} \d\d:\d\d:\d\d\.\d{3}$")
        self.assertEqual(sorted(os.listdir(self.tmp)), ["TEVROConsole", "manifest"])


if __name__ == "__main__":
    PROGRAM = os.path.realpath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
