// The cost of a signed consensus frame against the bare RSA work inside it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AppCore/CryptoCore/RSAKeys.h"
#include "consensus/ConsensusValues.h"
#include "consensus/Keys.h"
#include "consensus/NetPacket.h"

namespace {

struct KeyPair {
    TPrivKey priv;
    TPubKey2 pub;
    KeyPair() {
        RSANewPrivateKey(512, priv.PrivKey);
        pub.GetPbK(priv.PrivKey);
    }
};

const KeyPair& Keys() {
    static const KeyPair keys;
    return keys;
}

// A tpNodeConnect payload: a signed node description is 106 bytes.
const TBytes Payload(106, 0x37);

void BM_Consensus_FrameSignCheck(benchmark::State& state) {
    const KeyPair& keys = Keys();
    for (auto _ : state) {
        TNetPacket out;
        out.SetPacket(1, Payload);
        out.IDIter = 12;
        out.SignPacket(7, keys.priv);
        const TBytes wire = out.ToBytes();
        const TNetPacket in = TNetPacket::FromBytes(wire);
        if (!in.CheckSignRequired(keys.pub)) state.SkipWithError("frame check failed");
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_Consensus_FrameSignCheck);

// The same 33-byte signed contents (a THash32 form), signed and checked with
// the RSA operations alone.
void BM_Consensus_RsaSignCheck(benchmark::State& state) {
    const KeyPair& keys = Keys();
    THash32 content;
    content.SetHash(Payload);
    const TBytes message = content.ToBytes();
    TRSAPublicKey pub = keys.pub.ToPbK();
    for (auto _ : state) {
        const TBytes signature = RSAPrivateEncrypt(keys.priv.PrivKey, message);
        const TBytes opened = RSAPublicDecrypt(pub, signature);
        if (opened != message) state.SkipWithError("signature check failed");
        benchmark::DoNotOptimize(opened);
    }
    RSAPublicKeyFree(pub);
}
BENCHMARK(BM_Consensus_RsaSignCheck);

}  // namespace
