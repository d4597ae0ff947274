"""Chains killed at random moments while they write: after every kill they
reopen, every acknowledged block is there byte for byte, and the fast indexes
equal a replay of the blocks. The kills run three times: as an ordinary node;
as the network's initial speaker, whose balances must equal a replay under
its own rule although the chains reopen before its node state is Speaker;
and as the initial speaker taking transfers from several threads in groups,
where every accepted transfer must be stored once and named by the main
chain, and no refused one stored.

Usage: test_crash_recovery.py PATH_TO_TEVROConsole [KILLS]
The writer and checker is tool_crash_writer beside the program. CI runs a few
dozen kills; pass a larger count (hundreds) for a longer local run."""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

DEFAULT_KILLS = 30


def run_kills(tool, kills, words):
    """Kills the writer `kills` times (the tool's mode words `words`) and
    checks after each kill; the process status of the mode."""
    mode = " ".join(words) or "ordinary"
    rng = random.Random(20261219)
    tmp = tempfile.mkdtemp(prefix="tevro_crash_")
    work = os.path.join(tmp, "work")
    acks = os.path.join(tmp, "acks")
    os.makedirs(work)
    reopen_failures = lost = disagree = acked = 0
    last = ""
    try:
        # The signing wallet is made once, before the first kill.
        writer = subprocess.Popen([tool, "write", work, acks, "0"] + words, stderr=subprocess.DEVNULL)
        while not os.path.exists(os.path.join(work, "signer.wallet")) and writer.poll() is None:
            time.sleep(0.01)
        time.sleep(0.2)
        writer.kill()
        writer.wait()
        for kill in range(1, kills + 1):
            writer = subprocess.Popen([tool, "write", work, acks, str(kill)] + words, stderr=subprocess.DEVNULL)
            # Any moment: while the chains open and recover, or while they write.
            time.sleep(rng.uniform(0.0, 0.3))
            writer.send_signal(signal.SIGKILL)
            writer.wait()
            check = subprocess.run([tool, "check", work, acks] + words, capture_output=True, text=True, timeout=120)
            lines = [l for l in check.stdout.splitlines() if l.startswith(("CHECK", "REOPEN-FAILED"))]
            last = lines[0] if lines else check.stdout.strip()
            if check.returncode == 2 or not last.startswith("CHECK"):
                reopen_failures += 1
                print("%s kill %d: %s %s" % (mode, kill, last, check.stderr.strip()))
                continue
            fields = dict(item.split("=") for item in last.split()[1:])
            acked = int(fields["acked"])
            lost += int(fields["lost"])
            disagree += int(fields["disagree"])
            if check.returncode != 0:
                print("%s kill %d: %s\n%s" % (mode, kill, last, check.stderr.strip()))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%s: kills=%d reopen_failures=%d lost_acknowledged_blocks=%d index_disagreements=%d "
          "acknowledged_blocks=%d last: %s" % (mode, kills, reopen_failures, lost, disagree, acked, last))
    if reopen_failures or lost or disagree:
        return 1
    if acked == 0:
        print("%s: no block was acknowledged: the kills came too early" % mode)
        return 1
    return 0


def main():
    program = sys.argv[1]
    kills = int(sys.argv[2]) if len(sys.argv) > 2 else DEFAULT_KILLS
    tool = os.path.join(os.path.dirname(os.path.abspath(program)), "tool_crash_writer")
    if not os.path.exists(tool):
        print("missing " + tool)
        return 1
    failed = run_kills(tool, kills, [])
    failed = run_kills(tool, kills, ["speaker"]) or failed
    failed = run_kills(tool, kills, ["group"]) or failed
    return failed


if __name__ == "__main__":
    sys.exit(main())
