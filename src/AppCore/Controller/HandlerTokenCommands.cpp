// Token issue, service registration and service data: the console forms and
// the forms of the GUI and web sets. A token and the console's service
// registration travel behind a fee transfer of one TVRC to account 0.
#include <exception>
#include <stdexcept>

#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/PacketCodes.h"
#include "chain/TokensBlock.h"
#include "facade/BlockChainInquiries.h"
#include "platform/Console.h"
#include "wallet/WalletCore.h"
#include "webserver/HTTPTypes.h"
#include "webserver/Utf8Text.h"

namespace {

constexpr const char* kCoin = "TVRC";
constexpr const char* kLatinOnly = "System ifno: The name can contain only latin letters";
constexpr const char* kBadWallet = "System: Bad wallet, please open wallet.";
constexpr const char* kDataNotSent = "Data not sended. Please check your network connection and try again.";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLettersDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool Only(const std::string& AText, std::string_view AAlphabet) {
    return AText.find_first_not_of(AAlphabet) == std::string::npos;
}

// Digits only, within 64 bits.
bool ReadUInt64(const std::string& AText, uint64_t& AValue) {
    if (AText.empty()) return false;
    uint64_t v = 0;
    for (char c : AText) {
        if (c < '0' || c > '9') return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    AValue = v;
    return true;
}

// 10^k in the general floating-point text form: digits below 10^15,
// "1E15" and up from there.
std::string PowerOfTenText(size_t k) {
    if (k >= 15) return "1E" + std::to_string(k);
    return "1" + std::string(k, '0');
}

size_t Chars(const std::string& s) { return CodePointCount(s); }

}  // namespace

TBytes THandlerCommands::FeeTransfer(const TWallet& AWallet, std::string& AOwnerSign) {
    const uint64_t unit = OneUnit(1);
    if (unit == 0) return {};
    return Facade().CreateTrxNewTransfer(AOwnerSign, kCoin, 0, unit, AWallet, true);
}

// The network's initial speaker approves a token record at once and runs no
// consensus, so a fee-paying token request would wait there for ever; before
// its first token no coin exists to pay with either. It takes the token
// record alone and issues the volume to the owner.
bool THandlerCommands::IssuesTokensAlone() const {
    return InitialSpeakerOf(NodeState.load());
}

// The record's own signature, the last field of the token record.
static std::string TokenOwnerSign(const TBytes& AToken) {
    const auto trx = TTokensTrxV0::FromBytes(AToken);
    return trx ? trx->OwnerSign.ToString() : std::string();
}

bool THandlerCommands::SendTokenAlone(const TWallet& AWallet, uint64_t AOwner, const std::string& ASymbol,
                                      const std::string& AName, const std::string& ADecimals,
                                      const std::string& AVolume, std::string& AReason) {
    TBytes token = Facade().CreateTrxNewToken(ASymbol, AName, ADecimals, AVolume, TToken::Token, AWallet, AOwner);
    if (token.empty()) {
        AReason = "System ifno: Error creating token";
        return false;
    }
    const std::string sign = TokenOwnerSign(token);
    if (SendUp(CMD_REQUEST_NEW_TOKEN, std::move(token)) > 0) {
        Msg("Trying create your Token. OwnerSign: " + sign, tcSuccesful);
        return true;
    }
    AReason = "Data not send. Repeat later. OwnerSign: " + sign;
    return false;
}

// ---- createtoken -n NAME -sn SYMBOL -d DECIMALS -v VALUE --------------------------------------

void THandlerCommands::CreateTokenCmd(const TStrings& Args) {
    const TWallet w = Wallets().CurrentWallet();
    if (!HasWallet(w)) return Msg(kBadWallet);
    if (Args.size() != 8) return Msg("System ifno: Must be 4 keys and 4 params");
    if (Args[0] != "n") return Msg("System ifno: Bad 1 key, must be '-n'");
    if (Chars(Args[1]) < 3 || Chars(Args[1]) > 30)
        return Msg("System ifno: Bad '-n' param, min length 3 chars, max length 30 chars");
    if (Args[2] != "sn") return Msg("System ifno: Bad 2 key, must be '-sn'");
    if (Chars(Args[3]) < 3 || Chars(Args[3]) > 5)
        return Msg("System ifno: Bad '-sn' param, min length 3 chars, max length 5 chars");
    const std::string symbol = UpperAscii(Args[3]);
    if (!Only(symbol, kLetters)) return Msg(kLatinOnly);
    if (Facade().TryGetTokenID(TSymbol::FromString(symbol)) != 0)
        return Msg("System ifno: Sorry but such a token already exists");
    if (Args[4] != "d") return Msg("System ifno: Bad 3 key, must be '-d'");
    uint64_t decimals = 0;
    if (!ReadUInt64(Args[5], decimals) || decimals > 8)
        return Msg("System ifno: Bad '-d' param, min value 0, max value 8");
    if (Args[6] != "v") return Msg("System ifno: Bad 4 key, must be '-v'");
    // The volume with its decimals' zeros stays within 18 digits.
    const size_t maxPower = 18 - Args[5].size();
    uint64_t maxValue = 1;
    for (size_t i = 0; i < maxPower; ++i) maxValue *= 10;
    uint64_t value = 0;
    if (!ReadUInt64(Args[7], value) || value < 1 || value > maxValue)
        return Msg("System ifno: Bad '-v' param, min value 1, max value " + PowerOfTenText(maxPower));
    if (IssuesTokensAlone()) {
        std::string reason;
        if (!SendTokenAlone(w, WalletID.load(), symbol, Args[1], UInt64Text(decimals), UInt64Text(value), reason))
            Msg(reason, tcAlert);
        return;
    }
    const uint64_t coin = Facade().TryGetTokenID(TSymbol::FromString(kCoin));
    const uint64_t unit = OneUnit(coin);
    if (unit == 0 || RawBalance(WalletID.load(), coin) < unit)
        return Msg("You don't have enough funds to create a token");
    try {
        std::string sign;
        TBytes body = FeeTransfer(w, sign);
        const TBytes token = Facade().CreateTrxNewToken(symbol, Args[1], UInt64Text(decimals), UInt64Text(value),
                                                        TToken::Token, w, WalletID.load());
        // Without the token record the fee would be paid for nothing.
        if (body.empty() || token.empty()) return Msg("System ifno: Error creating token");
        body.insert(body.end(), token.begin(), token.end());
        if (SendUp(CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION, std::move(body)) > 0)
            Msg("Trying create your Token. OwnerSign: " + sign, tcSuccesful);
        else
            Msg("Data not send. Repeat later. OwnerSign: " + sign, tcAlert);
    } catch (const std::exception& e) {
        Msg(e.what(), tcError);
    }
}

bool THandlerCommands::CreateTokenWeb(const TSigner& ASigner, const std::string& ASymbol, const std::string& AName,
                                      const std::string& ADecimals, const std::string& AVolume,
                                      std::string& AReason) {
    const std::string symbol = UpperAscii(ASymbol);
    // A text of more than five bytes names no token and can be issued as none.
    const bool fits = symbol.size() <= TSymbol::Size;
    if (fits && Facade().TryCheckIfTokenExists(TSymbol::FromString(symbol))) {
        AReason = "This token already exists";
        return false;
    }
    if (IssuesTokensAlone()) {
        if (!HasWallet(ASigner.Wallet) || !fits) {
            AReason = "You don't have enough funds to create a token. Bad tokenInfo.";
            return false;
        }
        return SendTokenAlone(ASigner.Wallet, ASigner.ID, symbol, AName, ADecimals, AVolume, AReason);
    }
    const uint64_t coin = Facade().TryGetTokenID(TSymbol::FromString(kCoin));
    const uint64_t unit = OneUnit(coin);
    if (!HasWallet(ASigner.Wallet) || unit == 0 || RawBalance(ASigner.ID, coin) < unit) {
        AReason = "You don't have enough funds to create a token";
        return false;
    }
    try {
        std::string sign;
        TBytes body = FeeTransfer(ASigner.Wallet, sign);
        if (body.empty()) {
            AReason = "You don't have enough funds to create a token. Bad trxInfo.";
            return false;
        }
        const TBytes token = fits ? Facade().CreateTrxNewToken(symbol, AName, ADecimals, AVolume, TToken::Token,
                                                               ASigner.Wallet, ASigner.ID)
                                  : TBytes{};
        if (token.empty()) {
            AReason = "You don't have enough funds to create a token. Bad tokenInfo.";
            return false;
        }
        body.insert(body.end(), token.begin(), token.end());
        if (SendUp(CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION, std::move(body)) > 0) {
            Msg("Trying create your Token. OwnerSign: " + sign);
            return true;
        }
        AReason = "Data not send. Repeat later. OwnerSign: " + sign;
        Msg(AReason);
        return false;
    } catch (const std::exception& e) {
        AReason = e.what();
        return false;
    }
}

// ---- regservice -ns NAME ----------------------------------------------------------------------------

bool THandlerCommands::RegServiceCmd(const TStrings& Args) {
    const TWallet w = Wallets().CurrentWallet();
    if (!HasWallet(w)) return Msg(kBadWallet), false;
    if (Args.size() != 2) return Msg("System ifno: Must be 1 keys and 1 params"), false;
    if (Args[0] != "ns") return Msg("System ifno: Bad 1 key, must be '-ns'"), false;
    if (Chars(Args[1]) < 3 || Chars(Args[1]) > 30)
        return Msg("System ifno: Bad '-ns' param, min length 3 chars, max length 30 chars"), false;
    const std::string name = UpperAscii(Args[1]);
    if (!Only(name, kLettersDigits)) return Msg(kLatinOnly), false;
    if (Facade().TryGetServiceID(name) != 0) return Msg("System ifno: Sorry but such a service already exists"), false;
    try {
        std::string sign;
        TBytes body = FeeTransfer(w, sign);
        const TBytes service = Facade().CreateNewService(name, w, WalletID.load());
        if (body.empty() || service.empty()) return Msg("System ifno: Error creating service"), false;
        body.insert(body.end(), service.begin(), service.end());
        if (SendUp(CMD_REQUEST_NEW_SERVICE, std::move(body)) <= 0) return Msg(kDataNotSent), false;
        Msg("Trying create new service");
        return true;
    } catch (const std::exception& e) {
        Msg(e.what());
        H.Log().DoError("THandlerCore.RegServiceCmd", std::string("ERROR: ") + e.what());
        return false;
    }
}

bool THandlerCommands::RegServiceWeb(const TSigner& ASigner, const TStrings& Args) {
    if (!HasWallet(ASigner.Wallet) || Args.size() != 2) return false;
    const std::string name = UpperAscii(Args[1]);
    if (name.empty() || !Only(name, kLettersDigits) || name.size() > TName::Size) return false;
    if (Facade().TryGetServiceID(name) != 0) return false;
    const TBytes service = Facade().CreateNewService(name, ASigner.Wallet, ASigner.ID);
    if (service.empty()) return false;
    return SendUp(CMD_REQUEST_NEW_SERVICE, service) > 0;
}

// ---- newservicedata -ns NAME -d DATA ----------------------------------------------------------------

bool THandlerCommands::SetServiceDataCmd(const TStrings& Args) {
    if (Args.size() != 4) return Msg("System ifno: Must be 2 keys and 2 params"), false;
    if (Args[0] != "ns") return Msg("System ifno: Bad 1 key, must be '-ns'"), false;
    if (Args[2] != "d") return Msg("System ifno: Bad 2 key, must be '-d'"), false;
    const uint64_t id = Facade().TryGetServiceID(Args[1]);
    if (id == 0) return Msg("The service with the specified name does not exist"), false;
    const std::string& data = Args[3];
    if (data.empty() || data.size() > TSRData{}.size())
        return Msg("System ifno: incorrect data size(must be not less then 1 byte and not more than 100 bytes)"), false;
    TSRData block{};
    std::copy(data.begin(), data.end(), block.begin());
    const TWallet w = Wallets().CurrentWallet();
    if (!HasWallet(w)) return Msg(kBadWallet), false;
    if (Facade().TryGetServiceInfo(id).Owner != Facade().TryGetAccountID(w.GetAddress()))
        return Msg("No rights to perform this operation"), false;
    const TServiceResultV0 record = Facade().SetServiceData(id, block, w);
    if (SendUp(CMD_REQUEST_SERVICE_DATA, record.ToBytes()) >= 0)
        Msg("Trying write data to service");
    else
        Msg(kDataNotSent);
    return true;
}

bool THandlerCommands::SetServiceDataWeb(const TSigner& ASigner, const TStrings& Args, std::string& AReason) {
    if (!HasWallet(ASigner.Wallet)) {
        AReason = "bad address or password";
        return false;
    }
    uint64_t id = 0;
    if (Args.size() < 2 || !ReadUInt64(Args[0], id)) throw std::invalid_argument("the service id is not a number");
    const TSRData block = HTTPTypes::GetStringIntoTSRData(Args[1]);
    const TServiceResultV0 record = Facade().SetServiceData(id, block, ASigner.Wallet);
    if (record.ServiceResultInfo.ID == 0) {
        AReason = "the service with the specified name does not exist";
        return false;
    }
    if (SendUp(CMD_REQUEST_SERVICE_DATA, record.ToBytes()) > 0) return true;
    AReason = kDataNotSent;
    return false;
}
