#include "facade/RangeStatement.h"

#include <exception>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "consensus/NodeRecords.h"

bool SignRangeStatement(TByteView APrivKey, uint64_t AIDAccount, TTypesChain AChain, uint64_t ABegin, uint64_t AEnd,
                        TSignedHash& ASign) {
    ASign.Clear();
    try {
        TDataInsteadHash statement;
        statement.Clear();
        statement.SetData(AIDAccount, static_cast<uint8_t>(AChain), ABegin, AEnd);
        const TBytes sign = RSAEncrypt(APrivKey, statement.ToBytes());
        if (sign.size() != TSignedHash::Size) return false;
        ASign = TSignedHash::FromBytes(sign);
        return true;
    } catch (const std::exception&) {
        ASign.Clear();
        return false;
    }
}

bool RangeStatementCovers(const TPublicKey& AKey, const TSignedHash& ASign, uint64_t AIDAccount, TTypesChain AChain,
                          uint64_t ANumber) {
    try {
        if (AKey.IsEmpty()) return false;
        const TDataInsteadHash statement = TDataInsteadHash::FromBytes(RSADecrypt(AKey.View(), ASign.View()));
        return !statement.IsEmpty() && statement.FIDAccount == AIDAccount &&
               statement.FIDChain == static_cast<uint8_t>(AChain) && statement.FIDBegin <= ANumber &&
               ANumber <= statement.FIDEnd;
    } catch (const std::exception&) {
        return false;
    }
}
