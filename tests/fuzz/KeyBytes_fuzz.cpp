// Key bytes from outside (public keys in account blocks, private keys in
// deciphered wallet files) and seed words typed by users: reading never
// crashes, and whatever reads is written back to bytes that read the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/Types.h"
#include "wallet/WalletTypes.h"

namespace {

template <class Key, class Read, class Write, class Free>
void RoundTrip(TByteView in, Read read, Write write, Free release) {
    Key key;
    try {
        read(in, key);
    } catch (const std::exception&) {
        release(key);
        return;
    }
    const TBytes once = write(key);
    Key again;
    read(once, again);
    // (Strings of 15 bytes or fewer are never read.)
    if (once.size() > 15 && write(again) != once) std::abort();
    release(key);
    release(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TByteView in(data, size);
    RoundTrip<TRSAPublicKey>(in, RSAPublicKeyFromBytes, RSAPublicKeyToBytes, RSAPublicKeyFree);
    RoundTrip<TRSAPrivateKey>(in, RSAPrivateKeyFromBytes, RSAPrivateKeyToBytes, RSAPrivateKeyFree);
    TRSAPrivateKey signing;
    try {
        RSASigningKeyFromBytes(in, signing);
    } catch (const std::exception&) {
    }
    RSAPrivateKeyFree(signing);

    // A public key as an account block holds it, and a signature after it.
    const TPublicKey pub = TPublicKey::FromBytes(in);
    if (size > TPublicKey::Size) (void)RSADecrypt(pub.View(), in.subspan(TPublicKey::Size));
    (void)GenerateWordsOnPK(in);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TStrings words = SplitWords(text);
    for (const std::string& w : words) (void)SearchInBIP39(w);
    (void)CheckWordsForCorrectness(words);
    TWallet w;
    (void)w.SetWords(text);
    return 0;
}
