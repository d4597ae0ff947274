#include "chain/Signing.h"

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/Logs.h"
#include "chain/BaseBlock.h"
#include "chain/BaseChain.h"

bool SignDigest(TByteView APrivKey, const THash& digest, TSignedHash& sign) {
    const TBytes s = RSAEncrypt(APrivKey, digest.View());
    if (s.size() != TSignedHash::Size) {
        sign.Clear();
        return false;
    }
    sign = TSignedHash::FromBytes(s);
    return true;
}

bool CheckDigest(TByteView APublicKey, const THash& digest, const TSignedHash& sign) {
    try {
        const TBytes recovered = RSADecrypt(APublicKey, sign.View());
        return recovered.size() == THash::Size && THash::FromBytes(recovered) == digest;
    } catch (...) {
        return false;
    }
}

bool TBaseBlock::SignBlock2(uint64_t APrivKeyID, const TPrivateKey& APrivKey, const THash& APreviousHash,
                            uint64_t APreviosID) {
    try {
        HashBlock(APrivKeyID, APreviousHash, APreviosID);
        if (!SignDigest(APrivKey.View(), Header.CurrentHash, Header.Sign))
            throw std::runtime_error("no signature for block " + UInt64Text(Header.IDBlock));
        return true;
    } catch (const std::exception& e) {
        Header.Sign.Clear();
        BlockChainLogs.DoError("TBaseBlock.SignBlock2: ", std::string(" ERROR: ") + e.what());
        return false;
    }
}

TBlockSigner SignWithKey(uint64_t APrivKeyID, const TPrivateKey& APrivKey) {
    return [APrivKeyID, APrivKey](TBaseBlock& ABlock, const THash& APreviousHash, uint64_t APreviosID) {
        return ABlock.SignBlock2(APrivKeyID, APrivKey, APreviousHash, APreviosID);
    };
}
