// Wallet registration, transfers and the mining right: the console forms and
// the forms of the GUI and web sets. Amounts are read from their text into raw
// units exactly and compared with raw balances.
#include <algorithm>
#include <stdexcept>

#include "AppCore/AmountText.h"
#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/PacketCodes.h"
#include "facade/BlockChainInquiries.h"
#include "facade/MiningPayment.h"
#include "platform/Console.h"
#include "wallet/WalletCore.h"
#include "webserver/Utf8Text.h"

namespace {

constexpr const char* kCoin = "TVRC";
// The mining right's price in whole coins, paid to account 0.
constexpr uint64_t kQMPrice = kMiningRightCoins;
constexpr const char* kNotSent = "Transfer not executed. Please check your network connection and try again.";

bool HasAccount(uint64_t AID) { return AID != 0 && AID != NoWalletID; }

}  // namespace

// ---- createwallet -p PASSWORD --------------------------------------------------------------

void THandlerCommands::CreateWalletCmd(const TStrings& Args) {
    if (Args.size() != 2) return Msg("In Command 'createwallet' incorrect parametrs, try again");
    if (Args[0] != "p") return Msg("In Command 'createwallet' incorrect parametr " + QuotedArg(Args[0]) + ", try again");
    CreateWalletAndSend(Args[1], true);
}

int32_t THandlerCommands::CreateWalletAndSend(const std::string& APassword, bool AFromConsole) {
    TWalletCore& wallets = Wallets();
    if (!wallets.TryCreateNewWallet(APassword)) {
        Msg("Can't create wallet. Try restart node.");
        return -1;
    }
    // The new open wallet has no account yet.
    WalletID = NoWalletID;
    const TWallet w = wallets.CurrentWallet();
    const THash address = w.GetAddress();
    // Only a wallet the console made shows its words when it is accepted.
    H.NoteRegistration(address, AFromConsole ? w.GetWords() : std::string());
    const int32_t sent = SendUp(CMD_REQUEST_NEW_CC, Facade().CreateTrxNewWallet(w));
    Msg("Trying create your wallet: " + address.ToString());
    return sent;
}

// ---- createtransfer -t SYMBOL -to ADDRESS -v VALUE -------------------------------------------

void THandlerCommands::CreateTransferCmd(const TStrings& Args) {
    const TWallet w = Wallets().CurrentWallet();
    const uint64_t self = WalletID.load();
    if (!HasWallet(w) || !HasAccount(self)) return Msg("System: Bad wallet, please open or create wallet.");
    if (Args.size() != 6) return Msg("System ifno: Must be 3 keys and 3 params");
    if (Args[0] != "t") return Msg("System ifno: Bad 1 key, must be '-t'");
    const size_t symbolLength = CodePointCount(Args[1]);
    if (symbolLength < 3 || symbolLength > 5)
        return Msg("System ifno: Bad '-t' param, min length 3 chars, max length 5 chars");
    if (Args[2] != "to") return Msg("System ifno: Bad 2 key, must be '-to'");
    const uint64_t to = Facade().TryGetAccountID(THash::FromString(Args[3]));
    if (!HasAccount(to)) return Msg("System ifno: Bad '-to' param, incorrect address ");
    if (Args[4] != "v") return Msg("System ifno: Bad 3 key, must be '-v'");
    const size_t valueLength = CodePointCount(Args[5]);
    if (valueLength < 1 || valueLength > 18)
        return Msg("System ifno: Bad '-v' param, min length 1 chars, max length 18 chars");
    // The symbol as typed: a text of more than five bytes names no token.
    const uint64_t token = Args[1].size() <= TSymbol::Size ? Facade().TryGetTokenID(TSymbol::FromString(Args[1])) : 0;
    if (token == 0) return Msg("System ifno: Bad token name");
    const auto amount = ReadAmount(Args[5], static_cast<unsigned>(Facade().TryGetTokenDecimals(token)));
    if (!amount) return Msg("System ifno: Bad '-v' param, incorrect value");
    if (RawBalance(self, token) < *amount) return Msg("System ifno: Sorry, you dont have enough funds");
    std::string sign;
    const TBytes bytes = Facade().CreateTrxNewTransfer(sign, Args[1], to, *amount, w, false);
    if (bytes.size() < 2) return Msg("Error create your Transfer. ");
    H.GetNewBlocks();
    if (SendUp(CMD_REQUEST_NEW_TRANSFER, bytes) > 0)
        Msg("Trying create your Transfer. OwnerSign: " + sign);
    else
        Msg(kNotSent);
}

bool THandlerCommands::CreateTransferWeb(const TSigner& ASigner, std::string& AOwnerSign, const std::string& ASymbol,
                                         const std::string& AAddress, const std::string& AValue,
                                         std::string& AReason) {
    const uint64_t token = ASymbol.size() <= TSymbol::Size ? Facade().TryGetTokenID(TSymbol::FromString(ASymbol)) : 0;
    // The forms write "," as the decimal separator.
    std::string value = AValue;
    std::replace(value.begin(), value.end(), ',', '.');
    const auto amount = ReadAmount(value, static_cast<unsigned>(Facade().TryGetTokenDecimals(token)));
    if (!amount) throw std::invalid_argument("the amount is not a valid number");
    const uint64_t to = Facade().TryGetAccountID(THash::FromString(AAddress));
    if (token == 0) {
        AReason = "Invalid Token Name";
        return false;
    }
    if (!HasWallet(ASigner.Wallet) || !Facade().CheckAddress(ASigner.Wallet.GetAddress()) ||
        RawBalance(ASigner.ID, token) < *amount) {
        AReason = "insufficient funds";
        return false;
    }
    if (to == NoWalletID || to == ASigner.ID) {
        AReason = "Incorrect address";
        return false;
    }
    AOwnerSign.clear();
    std::string sign;
    const TBytes bytes = Facade().CreateTrxNewTransfer(sign, ASymbol, to, *amount, ASigner.Wallet, false);
    if (bytes.size() < 2) {
        AReason = "Error create your Transfer. ";
        return false;
    }
    AOwnerSign = sign;
    H.GetNewBlocks();
    if (SendUp(CMD_REQUEST_NEW_TRANSFER, bytes) > 0) {
        AReason.clear();
        Msg("");
        return true;
    }
    AReason = "Transfer not send. Repeat later.";
    Msg(AReason);
    return false;
}

// ---- buyqm --------------------------------------------------------------------------------------

void THandlerCommands::BuyQMCmd() {
    const TWallet w = Wallets().CurrentWallet();
    const uint64_t self = WalletID.load();
    if (!HasAccount(self)) return Msg("System ifno: Sorry, you dont have open wallet");
    const uint64_t coin = Facade().TryGetTokenID(TSymbol::FromString(kCoin));
    const uint64_t unit = OneUnit(coin);
    if (unit == 0 || RawBalance(self, coin) / unit < kQMPrice)
        return Msg("System ifno: Sorry, you dont have enough funds, you mest owned min 10000 TVRC");
    std::string sign;
    // The console pays the raw price, whatever the coin's decimals.
    const TBytes bytes = Facade().CreateTrxNewTransfer(sign, kCoin, kMiningRightPayee, kMiningRightRawPrice, w, false);
    if (bytes.size() < 2) return Msg("Error create your Transfer. ");
    if (SendUp(CMD_REQUEST_NEW_OWNER_MINING, bytes) > 0)
        Msg("");
    else
        Msg(kNotSent);
}

bool THandlerCommands::BuyQMWeb(const TSigner& ASigner) {
    if (!HasWallet(ASigner.Wallet) || !HasAccount(ASigner.ID)) return false;
    const uint64_t coin = Facade().TryGetTokenID(TSymbol::FromString(kCoin));
    const uint64_t unit = OneUnit(coin);
    if (unit == 0 || RawBalance(ASigner.ID, coin) / unit < kQMPrice) return false;
    std::string sign;
    const TBytes bytes = Facade().CreateTrxNewTransfer(sign, kCoin, 0, kQMPrice * unit, ASigner.Wallet, true);
    if (bytes.size() < 2) return false;
    return SendUp(CMD_REQUEST_NEW_OWNER_MINING, bytes) > 0;
}
