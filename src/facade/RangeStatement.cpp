#include "facade/RangeStatement.h"

#include <exception>

#include "AppCore/CryptoCore/CryptoRSA.h"

bool SignRangeStatement(TByteView APrivKey, uint64_t AIDAccount, TTypesChain AChain, uint64_t ABegin, uint64_t AEnd,
                        TSignedHash& ASign) {
    ASign.Clear();
    try {
        TDataInsteadHash statement;
        statement.Clear();
        statement.SetData(AIDAccount, static_cast<uint8_t>(AChain), ABegin, AEnd);
        const TBytes sign = RSAEncrypt(APrivKey, statement.ToBytes());
        // The length is checked before the bytes are copied into the fixed-size record.
        if (sign.size() != TSignedHash::Size) return false;
        ASign = TSignedHash::FromBytes(sign);
        return true;
    } catch (const std::exception&) {
        ASign.Clear();
        return false;
    }
}

namespace {

TDataInsteadHash NoStatement() {
    TDataInsteadHash none;
    none.Clear();
    return none;
}

}  // namespace

TDataInsteadHash OpenRangeStatement(const TPublicKey& AKey, const TSignedHash& ASign) {
    if (AKey.IsEmpty()) return NoStatement();
    return OpenRangeStatement(TParsedKey(AKey), ASign);
}

TDataInsteadHash OpenRangeStatement(const TParsedKey& AKey, const TSignedHash& ASign) {
    try {
        if (!AKey.IsEmpty()) return TDataInsteadHash::FromBytes(AKey.Open(ASign.View()));
    } catch (const std::exception&) {
    }
    return NoStatement();
}

const TDataInsteadHash& TStatementMemo::Open(const TParsedKey& AKey, const TSignedHash& ASign) {
    for (const TSlot& s : FSlots)
        if (s.Key == &AKey && s.Sign == ASign) return s.Statement;
    TSlot& slot = FSlots[FNext];
    FNext = (FNext + 1) % FSlots.size();
    slot.Statement = OpenRangeStatement(AKey, ASign);
    slot.Key = &AKey;
    slot.Sign = ASign;
    return slot.Statement;
}

bool StatementCovers(const TDataInsteadHash& AStatement, uint64_t AIDAccount, TTypesChain AChain, uint64_t ANumber) {
    // Both ends count: a statement for 10 to 20 covers 10 and 20 but not 21. A failed opening
    // arrives as the empty record and is refused first.
    return !AStatement.IsEmpty() && AStatement.FIDAccount == AIDAccount &&
           AStatement.FIDChain == static_cast<uint8_t>(AChain) && AStatement.FIDBegin <= ANumber &&
           ANumber <= AStatement.FIDEnd;
}

bool RangeStatementCovers(const TPublicKey& AKey, const TSignedHash& ASign, uint64_t AIDAccount, TTypesChain AChain,
                          uint64_t ANumber) {
    return StatementCovers(OpenRangeStatement(AKey, ASign), AIDAccount, AChain, ANumber);
}
