"""The wallet file cipher against a separate computation of the same algorithm
with hashlib and hmac. argv[1] is the build folder holding tool_file_cipher."""
import hashlib
import hmac
import os
import random
import subprocess
import sys

N = 32


def derive(password: bytes):
    x = hashlib.sha256(password).hexdigest().encode()
    k = hmac.new(x, password, hashlib.sha256).digest()
    t = [[0] * N for _ in range(N)]
    for i in range(N):
        t[0][i] = k[i] if k[i] % N else k[i] ^ (k[i] % (i + 1))
    b = sum(t[0]) % N
    for j in range(1, N):
        c = k[(j + b) % N] or 1
        for m in range(N):
            t[j][m] = t[j - 1][(m + j) % N] ^ c
        b = sum(t[j]) % N
    return k, t


def rotation(k, total, s, i):
    e = total % (s - 1) + i
    r = k[e % s] % s
    return r if r else e % s


def cipher(data: bytes, password: bytes, forward: bool) -> bytes:
    if not data:
        return b""
    k, t = derive(password)
    out = bytearray()
    for off in range(0, len(data), N):
        blk = list(data[off:off + N])
        s = len(blk)
        a = off % 256
        passes = range(4) if forward else range(3, -1, -1)
        for i in passes:
            if s == 1:
                blk[0] ^= t[i][i]
                continue
            inner = [(t[(off + i) % s][(off + p) % s] + a) % 256 for p in range(s)]
            outer = [(t[off % s][(off + p) % s] + a) % 256 for p in range(s)]
            if forward:
                u = [blk[p] ^ inner[p] for p in range(s)]
                r = rotation(k, sum(u), s, i)
                v = [0] * s
                for p in range(s):
                    v[(p + r) % s] = u[p]
                blk = [v[p] ^ outer[p] for p in range(s)]
            else:
                v = [blk[p] ^ outer[p] for p in range(s)]
                r = rotation(k, sum(v), s, i)
                u = [v[(p + r) % s] for p in range(s)]
                blk = [u[p] ^ inner[p] for p in range(s)]
        out.extend(blk)
    return bytes(out)


def tool(build, mode, password, data):
    exe = os.path.join(build, "tool_file_cipher")
    res = subprocess.run([exe, mode, password.hex(), data.hex()], capture_output=True, check=True, text=True)
    return bytes.fromhex(res.stdout.strip())


def main():
    build = sys.argv[1]
    rng = random.Random(20261219)
    passwords = [b"", b"a", b"secret-42", "Пароль пример".encode(), b"127.0.0.1", bytes(rng.randrange(1, 256) for _ in range(70))]
    lengths = [0, 1, 2, 3, 31, 32, 33, 63, 64, 65, 520]
    failures = 0
    cases = 0
    for pw in passwords:
        for n in lengths:
            data = bytes(rng.randrange(256) for _ in range(n))
            want = cipher(data, pw, True)
            assert cipher(want, pw, False) == data, "oracle does not invert itself"
            got = tool(build, "enc", pw, data)
            back = tool(build, "dec", pw, want)
            cases += 1
            if got != want or back != data:
                failures += 1
                print(f"FAIL password={pw!r} length={n}\n  want {want.hex()}\n  got  {got.hex()}\n  back {back.hex()}")
    print(f"{cases - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
