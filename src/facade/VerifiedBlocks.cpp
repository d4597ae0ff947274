#include "facade/VerifiedBlocks.h"

#include <algorithm>
#include <cstring>

namespace {

// A 64-bit hash of byte runs for telling whether bytes changed (not against
// an adversary: the bytes it guards were verified by a signature test). Four
// lanes take the 8-byte words in turn, each through an invertible step, and
// are mixed at the end; a change gives the same value by a chance of 2^-64.
class TDigest64 {
public:
    void Add(TByteView ABytes) {
        size_t i = 0;
        // Whole rounds of the four lanes first: four independent steps, the
        // lanes held in registers.
        if (FNext == 0) {
            uint64_t a = FLanes[0], b = FLanes[1], c = FLanes[2], d = FLanes[3];
            for (const uint8_t* p = ABytes.data(); i + 32 <= ABytes.size(); i += 32) {
                a = Turn(a, Word(p + i));
                b = Turn(b, Word(p + i + 8));
                c = Turn(c, Word(p + i + 16));
                d = Turn(d, Word(p + i + 24));
            }
            FLanes[0] = a;
            FLanes[1] = b;
            FLanes[2] = c;
            FLanes[3] = d;
        }
        for (; i + 8 <= ABytes.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, ABytes.data() + i, 8);
            Step(w);
        }
        uint64_t tail = 0;
        if (i < ABytes.size()) std::memcpy(&tail, ABytes.data() + i, ABytes.size() - i);
        Step(tail ^ (static_cast<uint64_t>(ABytes.size()) << 56));
    }
    uint64_t Value() const {
        uint64_t h = 0x6A09E667F3BCC908ull;
        for (uint64_t lane : FLanes) h = Fold(h ^ Fold(lane));
        return h == 0 ? 1 : h;
    }

private:
    static constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    static uint64_t Word(const uint8_t* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
    static uint64_t Fold(uint64_t x) {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    static uint64_t Turn(uint64_t lane, uint64_t w) { return Rotl((lane ^ w) * kOdd, 31); }
    void Step(uint64_t w) {
        FLanes[FNext] = Turn(FLanes[FNext], w);
        FNext = (FNext + 1) & 3;
    }
    uint64_t FLanes[4] = {1, 2, 3, 4};
    unsigned FNext = 0;
};

}  // namespace

namespace {

// The digest of ARun, which holds a block's image, with the key and the
// previous hash appended: one run, so that the lanes take it in whole rounds
// (the image's length follows from its kind, the key's is fixed).
uint64_t DigestOfRun(TBytes& ARun, const TPublicKey& AKey, const THash* APreviousHash) {
    const TByteView key = AKey.View();
    ARun.insert(ARun.end(), key.begin(), key.end());
    if (APreviousHash) {
        const TByteView previous = APreviousHash->View();
        ARun.insert(ARun.end(), previous.begin(), previous.end());
    }
    TDigest64 d;
    d.Add(ARun);
    return d.Value();
}

// The run's buffer of this thread, reused block after block.
TBytes& RunBuffer() {
    thread_local TBytes run;
    return run;
}

}  // namespace

uint64_t SignatureTestDigest(const TBaseBlock& ABlock, const TPublicKey& AKey, const THash* APreviousHash) {
    // The image is made straight into the run.
    TBytes& run = RunBuffer();
    ABlock.GetDataInto(run);
    return DigestOfRun(run, AKey, APreviousHash);
}

uint64_t SignatureTestDigest(TByteView AImage, const TPublicKey& AKey, const THash* APreviousHash) {
    TBytes& run = RunBuffer();
    run.assign(AImage.begin(), AImage.end());
    return DigestOfRun(run, AKey, APreviousHash);
}

void TVerifiedBlocks::Add(TTypesChain AKind, uint64_t ANumber, uint64_t ADigest) {
    if (static_cast<uint8_t>(AKind) >= FRuns.size()) return;
    std::lock_guard lock(FMutex);
    TRun& run = FRuns[static_cast<uint8_t>(AKind)];
    const uint64_t end = run.First + run.Digests.size();
    if (run.Digests.empty() || ANumber < run.First || ANumber > end + kMaxGap) {
        run.Digests.clear();
        run.First = ANumber;
    } else if (ANumber < end) {
        // The chain was written again from ANumber on.
        run.Digests.resize(static_cast<size_t>(ANumber - run.First));
    } else {
        run.Digests.resize(static_cast<size_t>(ANumber - run.First), kNone);
    }
    run.Digests.push_back(ADigest);
}

bool TVerifiedBlocks::Take(TTypesChain AKind, uint64_t ANumber, uint64_t ADigest) {
    if (static_cast<uint8_t>(AKind) >= FRuns.size()) return false;
    std::lock_guard lock(FMutex);
    TRun& run = FRuns[static_cast<uint8_t>(AKind)];
    if (run.Digests.empty() || ANumber < run.First) return false;
    const uint64_t at = ANumber - run.First;
    const bool found = at < run.Digests.size() && run.Digests[static_cast<size_t>(at)] == ADigest;
    const uint64_t drop = std::min<uint64_t>(at + 1, run.Digests.size());
    run.Digests.erase(run.Digests.begin(), run.Digests.begin() + static_cast<std::ptrdiff_t>(drop));
    run.First += drop;
    return found;
}

size_t TVerifiedBlocks::Size() const {
    std::lock_guard lock(FMutex);
    size_t n = 0;
    for (const TRun& run : FRuns)
        for (uint64_t d : run.Digests) n += d != kNone;
    return n;
}
