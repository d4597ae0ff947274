"""A loopback test network: the initial speaker S builds the first chain, three
validators take it over and agree on every block they write, through a kill,
the orator's kill and a cut-off, with S following them as a full node. The
test asserts agreement only; times are printed as figures."""
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import testnet_support as ts  # noqa: E402

PROGRAM = None
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))

# Generous deadlines: the nodes run under the sanitizers on a loaded machine.
START = 180
STEP = 240
AGREE = 300
# Longer than the step limits at the test build's time scale, so that the
# stopped node's links time out and its frames go stale.
CUT_OFF = 45
# The first load lasts at least this long, for the blocks-per-minute figure.
FIRST_LOAD = 30

TOKEN_VOLUME = 100000000  # above everything the bootstrap sends
BOOTSTRAP_BLOCKS = 501
SEED = 10100
PASSWORDS = ["pw0-lab", "pw1-lab", "pw2-lab", "pw3-lab"]

READY = r"System: Congratulations, you have all blocks|System: End Download blocks"
ACTIVE = r"Consensus active"
TRANSFER_OK = r"System: Ok\. Your Transfer accepted"
SET_ORATOR = r"\* SetOrator:"


class Load:
    """Transfers typed on some nodes about once a second, until paused."""

    def __init__(self, plan):
        self.plan = plan  # (node, receiver address)
        self.stop = threading.Event()
        self.thread = None
        self.typed = 0

    def start(self):
        self.stop.clear()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stop.wait(1.0):
            for node, to in self.plan:
                if node.running():
                    try:
                        node.type("createtransfer -t TVRC -to %s -v 1" % to)
                        self.typed += 1
                    except (BrokenPipeError, OSError, ValueError):
                        pass

    def pause(self):
        self.stop.set()
        if self.thread:
            self.thread.join(timeout=10)


class TestNetwork(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tevro_testnet_")
        self.nodes = {}
        self.words = {}
        self.restarts = []
        self.figures = []

    def tearDown(self):
        for node in self.nodes.values():
            node.close()
        if os.environ.get("TESTNET_KEEP"):
            print("work folders kept in " + self.root, file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # ---- helpers --------------------------------------------------------
    def node(self, name):
        n = ts.Node(PROGRAM, self.root, name, REPO)
        self.nodes[name] = n
        return n

    def start(self, node, *words):
        self.words[node.name] = words
        node.start(*words)

    def figure(self, text, seconds):
        line = "figure: %s: %.1f s" % (text, seconds)
        self.figures.append(line)
        print(line, flush=True)

    def check_alive(self):
        """A node that ended itself with status 2 (chains moved aside) is
        started again, as an operator would; any other end fails the test."""
        for node in self.nodes.values():
            if node.proc is None or node.proc.poll() is None:
                continue
            code = node.wait_exit(30)
            if code == 2:
                print("%s ended with status 2 and is started again" % node.name, flush=True)
                self.restarts.append(node.name)
                node.start(*self.words[node.name])
            else:
                self.fail("%s ended with status %s\n%s" % (node.name, code, node.tail_text()))
            self.assertEqual(node.sanitizer_report(), [], node.name)

    def counts(self):
        return {name: ts.count_probe(self.ports[name]) for name in self.nodes}

    def issue(self, node, command, pattern, timeout=STEP):
        since = node.mark()
        node.type(command)
        return node.wait_for(pattern, timeout, since)

    def wait_counts_above(self, floor, timeout=AGREE):
        """Every node's main chain longer than FLOOR[name]."""
        end = time.monotonic() + timeout
        while True:
            self.check_alive()
            counts = self.counts()
            if all(c is not None and c > floor[name] for name, c in counts.items()):
                return counts
            if time.monotonic() >= end:
                self.fail("no new blocks on every node: %r from %r" % (counts, floor))
            time.sleep(1)

    def wait_agreement(self, timeout=AGREE):
        """Counts equal and steady on every node, then the chain files of all
        nodes equal byte for byte; retried until the deadline."""
        end = time.monotonic() + timeout
        last = None
        steady = 0
        while True:
            self.check_alive()
            counts = self.counts()
            values = set(counts.values())
            if None not in values and len(values) == 1 and counts == last:
                steady += 1
            else:
                steady = 0
            last = counts
            if steady >= 3:
                differing = self.chain_differences()
                if not differing:
                    return counts[next(iter(counts))]
                steady = 0
            if time.monotonic() >= end:
                self.fail("no agreement: counts %r, files differing %r" % (counts, self.chain_differences()))
            time.sleep(1)

    def chain_differences(self):
        """Chain data and index files that differ between the nodes."""
        contents = {name: ts.files_of(n.folder("blockchain")) for name, n in self.nodes.items()}
        names = list(contents)
        first = contents[names[0]]
        out = []
        for other in names[1:]:
            for path in sorted(set(first) | set(contents[other])):
                if first.get(path) != contents[other].get(path):
                    out.append((names[0], other, path))
        return out

    def load_and_agree(self, what, since):
        floor = {name: c or 0 for name, c in self.counts().items()}
        self.load.start()
        self.wait_counts_above(floor)
        self.load.pause()
        count = self.wait_agreement()
        self.figure("%s: agreement again at %d main blocks" % (what, count), time.monotonic() - since)
        return count

    # ---- the test -------------------------------------------------------
    def test_speaker_and_three_validators_agree(self):
        try:
            self.run_network()
        except BaseException:
            for name, port in getattr(self, "ports", {}).items():
                if name in self.nodes:
                    print("%s main-chain count: %s" % (name, ts.count_probe(port, 3)), file=sys.stderr)
            for node in self.nodes.values():
                print(node.tail_text(60), file=sys.stderr)
            raise

    def run_network(self):
        began = time.monotonic()
        names = ["S", "V1", "V2", "V3"]
        ports = ts.free_ports(2 * len(names))
        self.ports = dict(zip(names, ports[:4]))
        web = dict(zip(names, ports[4:]))

        # 1. Bootstrap on the initial speaker, its own upstream.
        s = self.node("S")
        s.write_config(ServerPort=str(self.ports["S"]), ClientPort=str(self.ports["S"]),
                       WebServerPort=str(web["S"]), NodeState="Speaker", Wallet="", Pass="")
        self.start(s, "init")
        s.wait_for(READY, START)
        wallets = []
        for pw in PASSWORDS:
            m = self.issue(s, "createwallet -p " + pw, r"Trying create your wallet: (\S+)")
            wallets.append(m.group(1))
            s.wait_for(r"System: Ok\. Your Wallet " + wallets[-1] + " accepted", STEP)
        w0, w1, w2, w3 = wallets
        self.issue(s, "openwallet -wa %s -p %s" % (w0, PASSWORDS[0]), r"Wallet " + w0 + " successful open")
        self.issue(s, "createtoken -n Tevro -sn TVRC -d 8 -v %d" % TOKEN_VOLUME,
                   r"System: Ok\. Your (Token|Transfer on Create Token) accepted")
        for to in (w1, w2, w3):
            self.issue(s, "createtransfer -t TVRC -to %s -v %d" % (to, SEED), TRANSFER_OK)
        # Transfers from W0 until the main chain is long enough; each group is
        # typed at once and waited for by its answers.
        while True:
            self.check_alive()
            count = ts.count_probe(self.ports["S"])
            self.assertIsNotNone(count, "S answers no count request")
            if count > BOOTSTRAP_BLOCKS:
                break
            since = s.mark()
            group = 20
            for _ in range(group):
                s.type("createtransfer -t TVRC -to %s -v 1" % w1)
            ts.wait_until("answers to %d transfers on S" % group,
                          lambda: s.count_matching(TRANSFER_OK, since) >= group or self.check_alive(), STEP)
        for addr, pw in zip((w1, w2, w3), PASSWORDS[1:]):
            self.issue(s, "openwallet -wa %s -p %s" % (addr, pw), r"Wallet " + addr + " successful open")
            self.issue(s, "buyqm", r"System: Ok\. Your Transfer on Buy QM accepted")
        bootstrap_count = ts.count_probe(self.ports["S"])
        self.figure("bootstrap on S (%d main blocks)" % bootstrap_count, time.monotonic() - began)
        s.type("quit")
        self.assertEqual(s.wait_exit(STEP), 0)
        self.assertEqual(s.sanitizer_report(), [])

        # 2. V1, its own default orator, on a copy of S's wallets and chains.
        v1 = self.node("V1")
        v1.copy_folder_from(s, "cryptocontainer")
        v1.copy_folder_from(s, "blockchain")
        v1.write_config(ServerPort=str(self.ports["V1"]), ClientPort=str(self.ports["V1"]),
                        WebServerPort=str(web["V1"]), NodeState="Validator", Wallet=w1, Pass=PASSWORDS[1])
        self.start(v1)
        v1.wait_for(ACTIVE, START)

        # 3. V2 and V3 download the chain from V1, then activate.
        t3 = {}
        for name, addr, pw in (("V2", w2, PASSWORDS[2]), ("V3", w3, PASSWORDS[3])):
            v = self.node(name)
            v.copy_folder_from(s, "cryptocontainer")
            v.write_config(ServerPort=str(self.ports[name]), ClientPort=str(self.ports["V1"]),
                           WebServerPort=str(web[name]), NodeState="Validator", Wallet=addr, Pass=pw)
            t3[name] = time.monotonic()
            self.start(v)
        for name in ("V2", "V3"):
            v = self.nodes[name]
            v.wait_for(r"System: End Download blocks\.", START)
            self.figure("bootstrap download to %s" % name, time.monotonic() - t3[name])
            print("figure: batches of the download to %s: %d"
                  % (name, v.count_matching(r"System: Download blocks\.")), flush=True)
        for name in ("V2", "V3"):
            self.nodes[name].wait_for(ACTIVE, START)
        v3_active = time.monotonic()

        # 4. S again, a full node following V1, its fast indexes rebuilt.
        shutil.rmtree(s.folder("fastindex"), ignore_errors=True)
        s.write_config(ServerPort=str(self.ports["S"]), ClientPort=str(self.ports["V1"]),
                       WebServerPort=str(web["S"]), NodeState="FullNode", Wallet=w0, Pass=PASSWORDS[0])
        self.start(s)
        s.wait_for(READY, START)

        # 5. Load on S, V2 and V3; consensus blocks on every node; agreement.
        self.load = Load([(s, w1), (self.nodes["V2"], w1), (self.nodes["V3"], w1)])
        floor = {name: bootstrap_count for name in self.nodes}
        load_began = time.monotonic()
        self.load.start()
        self.wait_counts_above(floor)
        self.figure("from V3's activation to the first new block on all four", time.monotonic() - v3_active)
        time.sleep(max(0.0, load_began + FIRST_LOAD - time.monotonic()))
        self.load.pause()
        minutes = (time.monotonic() - load_began) / 60.0
        agreed = self.wait_agreement()
        print("figure: blocks per minute under load: %.1f (%d blocks in %.1f s)"
              % ((agreed - bootstrap_count) / minutes, agreed - bootstrap_count, minutes * 60), flush=True)

        # 6a. V3 killed and started again.
        v3 = self.nodes["V3"]
        since = time.monotonic()
        v3.kill()
        self.start(v3)
        v3.wait_for(ACTIVE, START)
        self.load_and_agree("V3 killed", since)

        # 6b. The current orator, the validator that last set one, killed.
        validators = [self.nodes[n] for n in ("V1", "V2", "V3")]
        last = [(v.last_match_time(SET_ORATOR) or -1, v) for v in validators]
        orator = max(last, key=lambda x: x[0])[1]
        print("orator killed: %s" % orator.name, flush=True)
        since = time.monotonic()
        orator.kill()
        self.start(orator, *self.words[orator.name])
        orator.wait_for(ACTIVE, START)
        self.load_and_agree("orator %s killed" % orator.name, since)

        # 6c. V2 cut off, then let go.
        v2 = self.nodes["V2"]
        since = time.monotonic()
        v2.pause()
        # The others go on alone under load meanwhile, so V2 has blocks to
        # catch up on; the stop lasts a set time by design.
        self.load.start()
        stopped_until = time.monotonic() + CUT_OFF
        while time.monotonic() < stopped_until:
            self.check_alive()
            time.sleep(1)
        self.load.pause()
        v2.resume()
        self.load_and_agree("V2 cut off for %d s" % CUT_OFF, since)

        # 7. Everything stopped in order.
        for node in self.nodes.values():
            self.assertEqual(node.terminate(STEP), 0, node.name)
            self.assertEqual(node.sanitizer_report(), [], node.name)
        if self.restarts:
            print("started again after status 2: %s" % ", ".join(self.restarts), flush=True)
        self.figure("whole network test", time.monotonic() - began)


if __name__ == "__main__":
    PROGRAM = os.path.realpath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
