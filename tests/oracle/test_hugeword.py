"""Big integers and RSA against Python's own integers.

argv[1] is the build folder holding tool_hugeword. Every case is drawn from a
fixed seed, so a failure repeats; the script prints the failing line.
"""
import math
import random
import subprocess
import sys

TOOL = sys.argv[1] + "/tool_hugeword"
rng = random.Random(20261219)

SMALL_PRIMES = [p for p in range(2, 256) if all(p % d for d in range(2, p))]
assert len(SMALL_PRIMES) == 54


def h(x):
    return format(x, "x")


def run(lines):
    out = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    result = out.stdout.splitlines()
    assert len(result) == len(lines), (len(result), len(lines))
    return result


def is_prime(n):
    if n < 2:
        return False
    for p in SMALL_PRIMES:
        if n % p == 0:
            return n == p
    d, t = n - 1, 0
    while d % 2 == 0:
        d, t = d // 2, t + 1
    for _ in range(40):
        a = rng.randrange(2, n - 1)
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(t - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def expected_primality(n):
    """0 not prime, 1 prime (decided by trial division), 2 probable prime."""
    if n < 2 or (n % 2 == 0 and n != 2):
        return 0
    if n == 2:
        return 1
    if n < 2**32:
        limit = math.isqrt(n) + 1
        for d in SMALL_PRIMES[1:]:
            if d > limit:
                return 1
            if n % d == 0:
                return 0
    elif any(n % d == 0 for d in SMALL_PRIMES[1:]):
        return 0
    return 2 if is_prime(n) else 0


def random_number(max_limbs):
    """Numbers whose limbs favour the edges: zero, all ones, one, random."""
    limbs = rng.randrange(0, max_limbs + 1)
    x = 0
    for _ in range(limbs):
        kind = rng.randrange(5)
        limb = [0, 0xFFFFFFFF, 1, 0x80000000, rng.getrandbits(32)][kind]
        x = (x << 32) | limb
    return x


def random_prime(bits):
    while True:
        p = rng.getrandbits(bits) | (1 << (bits - 1)) | 1
        if is_prime(p):
            return p


failures = []


def check(line, got, want):
    if got != want:
        failures.append(f"{line}\n  got  {got}\n  want {want}")


def arithmetic_cases():
    lines, wants = [], []
    for _ in range(400):
        a, b = random_number(12), random_number(12)
        if rng.randrange(8) == 0:
            b = a
        lines += [f"add {h(a)} {h(b)}", f"sub {h(a)} {h(b)}", f"mul {h(a)} {h(b)}", f"cmp {h(a)} {h(b)}"]
        s = (a > b) - (a < b)
        wants += [h(a + b), f"{s} {h(abs(a - b))}", h(a * b), str(s)]
        if b:
            lines.append(f"divmod {h(a)} {h(b)}")
            wants.append(f"{h(a // b)} {h(a % b)}")
            lines.append(f"gcd {h(a)} {h(b)}")
            wants.append(h(math.gcd(a, b)))
        else:
            lines.append(f"divmod {h(a)} 0")
            wants.append("error: Division by zero")
        n = rng.randrange(0, 200)
        lines += [f"shl {h(a)} {n}", f"shr {h(a)} {n}", f"bits {h(a)}"]
        wants += [h(a << n), h(a >> n), str(a.bit_length())]
    return lines, wants


def power_cases():
    lines, wants = [], []
    for _ in range(150):
        m = random_number(20)
        a, e = random_number(20), random_number(6)
        if rng.randrange(2):
            m |= 1  # the Montgomery path
        lines.append(f"powmod {h(a)} {h(e)} {h(m)}")
        if e == 0:
            wants.append("1")
        elif m == 0:
            wants.append("error: Division by zero")
        else:
            wants.append(h(pow(a, e, m)))
    for _ in range(60):
        m = random_number(16)
        a = random_number(16)
        if m < 2:
            continue
        inv = None
        if math.gcd(a, m) == 1:
            inv = pow(a, -1, m)
        lines.append(f"inv {h(a)} {h(m)}")
        wants.append("none" if inv is None else h(inv))
    return lines, wants


def prime_cases():
    values = [0, 1, 2, 3, 4, 9, 25, 251, 253, 63001, 63997, 65535, 65537, 2**31 - 1, 2**32 - 5, 2**32 - 1]
    values += [random_prime(bits) for bits in (33, 64, 128, 255, 256, 257, 512)]
    values += [random_prime(128) * random_prime(128) for _ in range(4)]
    values += [random_prime(40) * random_prime(200) for _ in range(2)]
    # Carmichael numbers (6k+1)(12k+1)(18k+1) with every factor prime and above 251.
    k, found = 10**6, 0
    while found < 3:
        k += 1
        f = (6 * k + 1, 12 * k + 1, 18 * k + 1)
        if all(is_prime(x) for x in f):
            values.append(f[0] * f[1] * f[2])
            found += 1
    values += [rng.getrandbits(rng.choice([20, 32, 64, 256])) | 1 for _ in range(150)]
    return [f"prime {h(v)}" for v in values], [str(expected_primality(v)) for v in values]


def extgcd_cases():
    lines, got_checks = [], []
    for _ in range(80):
        a, b = random_number(10), random_number(10)
        lines.append(f"extgcd {h(a)} {h(b)}")
        got_checks.append((a, b))
    results = run(lines)
    for line, (a, b), got in zip(lines, got_checks, results):
        g, sx, x, sy, y = got.split()
        gx, vx, vy = int(g, 16), int(sx) * int(x, 16), int(sy) * int(y, 16)
        if gx != math.gcd(a, b) or a * vx + b * vy != gx:
            failures.append(f"{line}\n  got  {got}")


def decode(em, k):
    assert em[0] == 0 and em[1] == 2, em.hex()
    sep = em.index(0, 2)
    assert all(em[2:sep]), em.hex()
    return em[sep + 1:]


def rsa_cases():
    keys = [list(map(lambda s: int(s, 16), line.split())) for line in run(["genkey 512"] * 3)]
    for n, d, e, p, q, phi, e1, e2 in keys:
        ok = (e == 3 and p > q and p - q > 2**65 and n == p * q and phi == (p - 1) * (q - 1) and
              e * d % phi == 1 and 505 <= n.bit_length() <= 511 and p.bit_length() == 256 and
              e1 == d % (p - 1) and e2 == d % (q - 1) and is_prime(p) and is_prime(q))
        if not ok:
            failures.append(f"genkey 512 broke a key rule: {h(n)}")
    n, d, e, p, q, phi, e1, e2 = keys[0]
    k = 64
    lines, expect = [], []
    for length in (0, 1, 32, 53):
        msg = bytes(rng.getrandbits(8) for _ in range(length))
        for primes in ((p, q), (q, p), (0, 0), (p, p)):
            lines.append(f"sign 512 {h(n)} {h(d)} {h(primes[0])} {h(primes[1])} {msg.hex() or '-'}")
            expect.append(msg)
    for line, msg, got in zip(lines, expect, run(lines)):
        s = int(got, 16)
        em = pow(s, 3, n).to_bytes(k, "big")
        if len(got) != 2 * k or decode(em, k) != msg or pow(int.from_bytes(em, "big"), d, n) != s:
            failures.append(f"{line}\n  got  {got}")
    check("sign too long", run([f"sign 512 {h(n)} {h(d)} 0 0 {'00' * 54}"])[0], "error: RSA message too long")

    # Checking: hand-made blocks, the shortest filler, a value plus the modulus.
    cases = []
    for filler in (0, 1, 8, 29):
        msg = bytes(rng.randrange(256) for _ in range(k - 3 - filler))
        em = b"\x00\x02" + bytes(rng.randrange(1, 256) for _ in range(filler)) + b"\x00" + msg
        s = pow(int.from_bytes(em, "big"), d, n)
        cases.append((s.to_bytes(k, "big").hex(), msg.hex() or "-"))
        cases.append(((s + n).to_bytes(k, "big").hex(), "error: Invalid RSA message"))
    for em in (b"\x00\x01" + b"\xff" * 61 + b"\x00", b"\x00\x02" + b"\x11" * 62):
        s = pow(int.from_bytes(em, "big"), d, n)
        cases.append((s.to_bytes(k, "big").hex(), "error: Invalid RSA message"))
    cases.append(("00" * 63, "error: Invalid RSA buffer size"))
    lines = [f"check 512 {h(n)} {sig}" for sig, _ in cases]
    for line, (_, want), got in zip(lines, cases, run(lines)):
        check(line, got, want)

    # Completing keys from primes.
    lines, wants = [f"fromprimes 512 {h(p)} {h(q)}"], [" ".join(map(h, (n, d, 3, phi, e1, e2)))]
    p7 = random_prime(256)
    while (p7 - 1) % 3 != 0:
        p7 = random_prime(256)
    lines += [f"fromprimes 512 {h(p7)} {h(q)}", f"fromprimes 512 {h(q)} {h(q >> 40)}"]
    wants += ["error: Invalid RSA primes"] * 2
    for line, want, got in zip(lines, wants, run(lines)):
        check(line, got, want)


for make in (arithmetic_cases, power_cases, prime_cases):
    ls, ws = make()
    for line, want, got in zip(ls, ws, run(ls)):
        check(line, got, want)
extgcd_cases()
rsa_cases()

for f in failures[:20]:
    print(f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
