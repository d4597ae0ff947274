// Console commands that open wallets and answer questions without sending
// anything, and the helpers the command operations share.
#include <exception>
#include <stdexcept>

#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/Meta.h"
#include "chain/FastIndexBalances.h"
#include "facade/BlockChainInquiries.h"
#include "net/Packet.h"
#include "platform/Console.h"
#include "wallet/WalletCore.h"
#include "webserver/Utf8Text.h"

std::string QuotedArg(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// ---- Shared helpers -----------------------------------------------------------------

TBlockChainInquiries& THandlerCommands::Facade() {
    if (!H.Parts().Facade) throw std::runtime_error("no chain facade");
    return *H.Parts().Facade;
}

TWalletCore& THandlerCommands::Wallets() {
    if (!H.Parts().WalletCore) throw std::runtime_error("no wallet core");
    return *H.Parts().WalletCore;
}

TSigner THandlerCommands::NodeSigner() { return {Wallets().CurrentWallet(), WalletID.load()}; }

TSigner THandlerCommands::Slot() {
    std::lock_guard lock(FCSSlot);
    return FSlot;
}

bool THandlerCommands::HasWallet(const TWallet& AWallet) {
    static const THash kNone = TWallet{}.GetAddress();
    return AWallet.GetAddress() != kNone;
}

uint64_t THandlerCommands::RawBalance(uint64_t AAccount, uint64_t AToken) {
    return BalanceIn(Facade().GetBalances(AAccount), AToken);
}

uint64_t THandlerCommands::OneUnit(uint64_t AToken) {
    uint64_t unit = 1;
    for (uint64_t d = Facade().TryGetTokenDecimals(AToken); d > 0; --d) {
        if (unit > UINT64_MAX / 10) return 0;
        unit *= 10;
    }
    return unit;
}

int32_t THandlerCommands::SendUp(uint8_t AType, TBytes ABody) {
    return H.Parts().Net->SendPacket(TPacket::CreatePacket(AType, std::move(ABody)).ToBytes());
}

void THandlerCommands::Msg(const std::string& AText, uint8_t AColour) { H.UIMsg(AText, AColour); }

// ---- openwallet -wa ADDRESS -p PASSWORD ---------------------------------------------------

void THandlerCommands::OpenWalletCmd(const TStrings& Args) {
    if (Args.size() != 4) return Msg("In Command 'openwallet' too few parameters, try again");
    if (Args[0] != "wa") return Msg("In Command 'openwallet' incorrect parametr " + QuotedArg(Args[0]) + " , try again");
    const std::string badP = "In Command 'openwallet' incorrect parametr " + QuotedArg(Args[2]) + ", try again";
    if (TrimText(Args[2]) != "p") return Msg(badP);
    TWalletCore& wallets = Wallets();
    if (!wallets.OpenWallet(Args[1], Args[3])) {
        WalletID = NoWalletID;
        return Msg("Incorrect password for wallet: " + Args[1]);
    }
    const THash address = wallets.CurrentWallet().GetAddress();
    // Opened but not registered: no account, so no builder signs as an owner.
    if (!Facade().CheckAddress(address)) {
        WalletID = NoWalletID;
        return Msg(badP);
    }
    WalletID = Facade().TryGetAccountID(address);
    Msg("Wallet " + address.ToString() + " successful open");
}

// ---- getwalletlist, whoami --------------------------------------------------------------

void THandlerCommands::GetWalletListCmd() { Msg(Wallets().GetWallets()); }

void THandlerCommands::WhoAmICmd() {
    const TWallet w = Wallets().CurrentWallet();
    if (!HasWallet(w)) return Msg("System: Sorry, but you dont open wallet");
    Msg(w.GetAddress().ToString());
}

// ---- getbalance -t all | getbalance -t SYMBOL ------------------------------------------------

void THandlerCommands::GetBalanceCmd(const TStrings& Args) {
    try {
        if (Args.size() < 2) throw std::invalid_argument("too few parameters");
        const THash address = Wallets().CurrentWallet().GetAddress();
        if (Args[1] == "all") {
            Msg("System: Your tokens balance is \r\n" + Facade().TryGetBalanceAllString(address));
            return;
        }
        const std::string symbol = UpperAscii(Args[1]);
        Msg("System: Your " + symbol + " token balance is " + Facade().TryGetBalanceString(address, symbol));
    } catch (const std::exception&) {
        Msg("System: Bad Args");
    }
}

// ---- setpassword -p PASSWORD -----------------------------------------------------------------

void THandlerCommands::SetPasswordCmd(const TStrings& Args) {
    Msg("System ifno: Sep password wallet");
    if (Args.size() != 2) return Msg("System ifno: Must be 1 keys and 1 params");
    if (Args[0] != "p") return Msg("System ifno: Bad 1 key, must be '-p'");
}

// ---- domining ----------------------------------------------------------------------------------

void THandlerCommands::DoMining() {
    try {
        if (!InitialSpeakerOf(NodeState.load())) return Msg("System: Unexpected command");
        int32_t blocks = 0;
        Facade().DoMining(Wallets().CurrentWallet(), blocks);
        Msg("System: DoMining accepted");
    } catch (const std::exception& e) {
        Msg(e.what());
        H.Log().DoError("THandlerCore.DoMining", std::string("ERROR: ") + e.what());
    }
}

// ---- Balance answer of the GUI and web sets -------------------------------------------------------

TStrings THandlerCommands::BalanceAnswer(uint64_t AAccount) {
    const TBytes bytes = AAccount == 0 ? TBytes{} : Facade().GetBalances(AAccount);
    const std::string qm = Facade().TryGetFunctionAboutOwningQM(AAccount) ? "1" : "0";
    TStrings rows = bytes.empty() ? TStrings{"TVRC", "0", "0"} : FormatBalances(bytes);
    rows.insert(rows.end(), {"QM", qm, "0"});
    return rows;
}
