#include "chain/Signing.h"

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/Logs.h"
#include "chain/BaseBlock.h"
#include "chain/BaseChain.h"
#include "wallet/WalletCore.h"
#include "wallet/WalletTypes.h"

bool SignDigest(TByteView APrivKey, const THash& digest, TSignedHash& sign) {
    const TBytes s = RSAEncrypt(APrivKey, digest.View());
    // The length is tested before FromBytes, so a short or empty result ends as a cleared
    // signature.
    if (s.size() != TSignedHash::Size) {
        sign.Clear();
        return false;
    }
    sign = TSignedHash::FromBytes(s);
    return true;
}

namespace {

template <class TKey>
bool DecryptsTo(const TKey& AKey, const THash& digest, const TSignedHash& sign) {
    try {
        const TBytes recovered = RSADecrypt(AKey, sign.View());
        return recovered.size() == THash::Size && THash::FromBytes(recovered) == digest;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool CheckDigest(TByteView APublicKey, const THash& digest, const TSignedHash& sign) {
    return DecryptsTo(APublicKey, digest, sign);
}

bool CheckDigest(const TRSAPublicKeyContext& APublicKey, const THash& digest, const TSignedHash& sign) {
    return DecryptsTo(APublicKey, digest, sign);
}

namespace {

// Hashes the block and signs its hash; false (logged under `label`) on failure.
bool HashAndSign(TBaseBlock& b, const char* label, const char* error, uint64_t witness, const TPrivateKey& key,
                 const THash& APreviousHash, uint64_t APreviosID) {
    try {
        // Hashing must come first, since the signature covers Header.CurrentHash; a header field
        // changed after this point would no longer match it.
        b.HashBlock(witness, APreviousHash, APreviosID);
        if (!SignDigest(key.View(), b.Header.CurrentHash, b.Header.Sign))
            throw std::runtime_error("no signature for block " + UInt64Text(b.Header.IDBlock));
        return true;
    } catch (const std::exception& e) {
        // SignDigest clears the signature on a wrong length but not when something throws;
        // clearing here covers both.
        b.Header.Sign.Clear();
        BlockChainLogs.DoError(label, error + std::string(e.what()));
        return false;
    }
}

}  // namespace

bool TBaseBlock::SignBlock(const TWallet& AWallet, const THash& APreviousHash, uint64_t APreviosID) {
    return HashAndSign(*this, "TBaseBlock.SignBlock: ", " ERROR ", WalletID.load(), AWallet.PrivKey, APreviousHash,
                       APreviosID);
}

bool TBaseBlock::SignBlock2(uint64_t APrivKeyID, const TPrivateKey& APrivKey, const THash& APreviousHash,
                            uint64_t APreviosID) {
    return HashAndSign(*this, "TBaseBlock.SignBlock2: ", " ERROR: ", APrivKeyID, APrivKey, APreviousHash, APreviosID);
}

TBlockSigner SignWithWallet(const TWallet& AWallet) {
    // The wallet is captured by reference and must outlive the signer.
    return [&AWallet](TBaseBlock& ABlock, const THash& APreviousHash, uint64_t APreviosID) {
        return ABlock.SignBlock(AWallet, APreviousHash, APreviosID);
    };
}

TBlockSigner SignWithKey(uint64_t APrivKeyID, const TPrivateKey& APrivKey) {
    // The id is copied, but the key is held by reference and must outlive the signer.
    return [APrivKeyID, &APrivKey](TBaseBlock& ABlock, const THash& APreviousHash, uint64_t APreviosID) {
        return ABlock.SignBlock2(APrivKeyID, APrivKey, APreviousHash, APreviosID);
    };
}
