// Signing and checking of the main, account, token and transfer records, and
// the texts of their blocks.
#include "AppCore/Logs.h"
#include "chain/AccountBlock.h"
#include "chain/BlockText.h"
#include "chain/MainBlock.h"
#include "chain/Signing.h"
#include "chain/TokensBlock.h"
#include "chain/TransferBlock.h"

namespace {

// The two overloads take exactly 64-bit values; a narrower integer would be ambiguous between
// them, so callers cast it first.
std::string Dec(uint64_t v) { return UInt64Text(v); }
std::string Dec(int64_t v) { return std::to_string(v); }

// Signs a payload into `sign`, leaving it as it was (and logging) when no
// signature comes back.
template <class TInfo>
void SignInto(TByteView key, const TInfo& info, TSignedHash& sign, TLogs& log, const char* label) {
    // The result goes into a local first, so `sign` changes only once SignPayload has succeeded.
    // Callers get no return value: after a failure the record still carries its previous
    // signature, and only the log tells.
    TSignedHash s;
    if (SignPayload(key, info, s))
        sign = s;
    else
        log.DoError(label, " ERROR no signature: the private key is empty or cannot sign");
}

}  // namespace

// The signature covers MainInfo alone, so a later change to any of its fields calls for signing
// again.
void TMainTrxV0::SignTrx(const TWallet& Wallet) {
    SignInto(Wallet.PrivKey.View(), MainInfo, OwnerSign, MainChainLog, "TMainTrxV0.SignTrx: ");
}
// Logs under the same label as SignTrx, so a failure message does not tell which of the two was
// called.
void TMainTrxV0::SignTrx2(uint64_t, const TPrivateKey& APrivKey) {
    SignInto(APrivKey.View(), MainInfo, OwnerSign, MainChainLog, "TMainTrxV0.SignTrx: ");
}

void TAccountTrxV0::SignTrx(const TWallet& Wallet) {
    SignInto(Wallet.PrivKey.View(), AccountInfo, OwnerSign, AccountChainLog, "TAccountTrxV0.SignTrx: ");
}
// A mismatch is logged here, whereas the token and transfer checks just return false and leave
// reporting to their caller.
bool TAccountTrxV0::CheckTrx(TByteView APublicKey) const {
    if (CheckPayload(APublicKey, AccountInfo, OwnerSign)) return true;
    AccountChainLog.DoError("TAccountTrxV0.CheckTrx: ", " ERROR the signature does not match the public key");
    return false;
}

void TTokensTrxV0::SignTrx(const TWallet& Wallet) {
    SignInto(Wallet.PrivKey.View(), TokensInfo, OwnerSign, BlockChainLogs, "TTokensTrxV0.SignTrx: ");
}
bool TTokensTrxV0::CheckTrx(TByteView APublicKey) const { return CheckPayload(APublicKey, TokensInfo, OwnerSign); }

// Goes through SignTrx2, so both ways of signing cover the same payload and log alike.
void TTransferTrxV0::SignTrx(const TWallet& Wallet) { SignTrx2(Wallet.PrivKey); }
void TTransferTrxV0::SignTrx2(const TPrivateKey& APrivKey) {
    SignInto(APrivKey.View(), TransferInfo, OwnerSign, BlockChainLogs, "TTransferTrxV0.SignTrx: ");
}
bool TTransferTrxV0::CheckTrx(TByteView APublicKey) const {
    return CheckPayload(APublicKey, TransferInfo, OwnerSign);
}

// Prints the time as plain Unix seconds, unlike the block's GetString, which turns it into UTC
// text.
std::string TTransferInfoV0::ToString() const {
    return "DateTimeUnix: " + Dec(DateTimeUnix) + " DirectFrom: " + Dec(DirectFrom) + " DirectTo: " + Dec(DirectTo) +
           " Amount: " + Dec(Amount) + " TokenID: " + Dec(TokenID);
}

std::string TAccountBlockV0::GetString() const {
    return "Account. Header.\r\n" + Header.LogText() + "\r\nAccount. Data.\r\nPublicKey: " +
           Trx.AccountInfo.PublicKey.ToString() + "\r\nAddress:" + Trx.AccountInfo.Address.ToString();
}

std::string TTokensBlockV0::GetString() const {
    const TTokensInfoV0& t = Trx.TokensInfo;
    // A TokenType other than Coin or Token is shown as its number, so a record with an unexpected
    // type still gives readable text. The owner's signature is not part of the text.
    return "Tokens. Header.\r\n" + Header.LogText() + "\r\nTokens. Data.\r\nOwner: " +
           Dec(static_cast<int64_t>(t.Owner)) + "\r\nName:" + t.Name.ToString() + "\r\nSymbol:" + t.Symbol.ToString() +
           "\r\nDecimals:" + Dec(static_cast<int64_t>(t.Decimals)) + "\r\nVolume:" +
           Dec(static_cast<int64_t>(t.Volume)) + "\r\nTokenType:" +
           (t.TokenType == TToken::Coin    ? "Coin"
            : t.TokenType == TToken::Token ? "Token"
                                           : std::to_string(static_cast<unsigned>(t.TokenType))) +
           "\r\nUnixTime:" + UtcDateTimeText(t.UnixTime);
}

std::string TTransferBlockV0::GetString() const {
    const TTransferInfoV0& t = Trx.TransferInfo;
    // The casts pick the signed Dec overload. This text ends with a line break, which the account
    // and token texts do not.
    return "Transfer. Header.\r\n" + Header.LogText() + "\r\nTransfer. Data.\r\nDateTimeUnix: " +
           UtcDateTimeText(t.DateTimeUnix) + "\r\nDirectFrom:" + Dec(static_cast<int64_t>(t.DirectFrom)) +
           "\r\nDirectTo:" + Dec(static_cast<int64_t>(t.DirectTo)) + "\r\nAmount:" +
           Dec(static_cast<int64_t>(t.Amount)) + "\r\nTokenID:" + Dec(static_cast<int64_t>(t.TokenID)) + "\r\n";
}
