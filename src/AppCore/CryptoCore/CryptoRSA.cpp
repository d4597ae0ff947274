#include "AppCore/CryptoCore/CryptoRSA.h"

#include <openssl/crypto.h>

#include <exception>
#include <string>

#include "AppCore/CryptoCore/BIP39.h"
#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/SeedPhrase.h"
#include "AppCore/Logs.h"

namespace {

constexpr int32_t kKeySize = 512;

// Runs body; any failure is logged under procName and gives `failed`.
template <class R, class F>
R Guarded(const char* procName, R failed, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        CryptoCoreLog.DoError(procName, std::string("procedureError ") + e.what());
    } catch (...) {
        CryptoCoreLog.DoError(procName, "procedureError unknown failure");
    }
    return failed;
}

// Frees the key at scope exit, also when a later step throws. Copying is deleted so that one
// destructor call answers for one key.
struct OwnedPrivateKey {
    TRSAPrivateKey key;
    OwnedPrivateKey() = default;
    OwnedPrivateKey(const OwnedPrivateKey&) = delete;
    OwnedPrivateKey& operator=(const OwnedPrivateKey&) = delete;
    ~OwnedPrivateKey() { RSAPrivateKeyFree(key); }
};
struct OwnedPublicKey {
    TRSAPublicKey key;
    OwnedPublicKey() = default;
    OwnedPublicKey(const OwnedPublicKey&) = delete;
    OwnedPublicKey& operator=(const OwnedPublicKey&) = delete;
    ~OwnedPublicKey() { RSAPublicKeyFree(key); }
};

}  // namespace

TBytes RSAGenPrivateKey() {
    return Guarded("RSAGenPrivateKey: ", TBytes(), [] {
        OwnedPrivateKey k;
        // A plain false result is raised as an exception so that it takes the same path to the log
        // as other failures.
        if (!RSANewPrivateKey(kKeySize, k.key)) throw ERSA("No key could be made");
        return RSAPrivateKeyToBytes(k.key);
    });
}

TBytes RSAGetPublicKey(TByteView PrivateKey) {
    // An empty key returns before the guard, so it gives the empty result without a log line.
    if (PrivateKey.empty()) return {};
    return Guarded("RSAGetPublicKey: ", TBytes(), [&] {
        OwnedPrivateKey k;
        OwnedPublicKey pub;
        RSAPrivateKeyFromBytes(PrivateKey, k.key);
        RSAPublicKeyFromPrivate(k.key, pub.key);
        return RSAPublicKeyToBytes(pub.key);
    });
}

TBytes RSAEncrypt(TByteView PrivateKey, TByteView Data) {
    if (PrivateKey.empty()) return {};
    return Guarded("RSAEncrypt: ", TBytes(), [&] {
        return TRSAPrivateKeyContext::FromBytes(PrivateKey).Encrypt(Data);
    });
}

TBytes RSADecrypt(TByteView PublicKey, TByteView Signature) {
    if (PublicKey.empty()) return {};
    return Guarded("RSADecrypt: ", TBytes(), [&] { return TRSAPublicKeyContext::FromBytes(PublicKey).Decrypt(Signature); });
}

TRSAPublicKeyContext RSAPublicKeyContext(TByteView PublicKey) {
    return Guarded("RSAPublicKeyContext: ", TRSAPublicKeyContext(),
                   [&] { return TRSAPublicKeyContext::FromBytes(PublicKey); });
}

TBytes RSADecrypt(const TRSAPublicKeyContext& PublicKey, TByteView Signature) {
    if (PublicKey.IsEmpty()) return {};
    return Guarded("RSADecrypt: ", TBytes(), [&] { return PublicKey.Decrypt(Signature); });
}

TStrings GenerateWordsOnPK(TByteView PrivateKey) {
    return Guarded("GenerateWordsOnPK: ", TStrings(), [&] { return RSAKeyToSeedWords(PrivateKey); });
}

TBytes GeneratePKOnWords(const TStrings& Words) {
    return Guarded("GeneratePKOnWords: ", TBytes(), [&] {
        OwnedPrivateKey k;
        RSAKeyFromSeedWords(Words, k.key, kKeySize);
        return RSAPrivateKeyToBytes(k.key);
    });
}

int SearchInBIP39(std::string_view Word) {
    return Guarded("SearchInBIP39: ", -1, [&] {
        const std::string w = LowerCaseWord(Word);
        const size_t pos = BIP39InsertPosition(w);
        // The position is a place to insert the word, so it can lie past the last entry; the bound
        // is tested first to keep the table read in range, and the comparison then tells a listed
        // word from a mere neighbour.
        return pos < BIP39WordCount && BIP39Words[pos] == w ? static_cast<int>(pos) : -1;
    });
}

bool CheckWordsForCorrectness(const TStrings& Words) {
    return Guarded("CheckWordsForCorrectness: ", false, [&] {
        std::string bits = SeedWordsBitText(Words);
        const bool ok = SeedCheckBitsMatch(bits);
        // The bit text spells out the seed, so it is overwritten before the string is released,
        // and only after the check has read it.
        OPENSSL_cleanse(bits.data(), bits.size());
        return ok;
    });
}
