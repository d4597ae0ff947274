// The console dispatch of the command operations and the two numbered
// command sets: the GUI set, which acts on the node's open wallet, and the
// web data-control set, which acts on a wallet slot of its own.
#include <exception>
#include <stdexcept>

#include "AppCore/Config.h"
#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/Messages.h"
#include "AppCore/PacketCodes.h"
#include "facade/BlockChainInquiries.h"
#include "platform/Console.h"
#include "ui/Tools.h"
#include "wallet/WalletCore.h"
#include "webserver/Utf8Text.h"

namespace {

std::string Message(int32_t AId) { return TranslateText(AId, UILanguage); }

const std::string& Arg(const TStrings& Args, size_t i) {
    if (i >= Args.size()) throw std::out_of_range("argument missing");
    return Args[i];
}

uint64_t UInt64Arg(const std::string& AText) {
    if (AText.empty()) throw std::invalid_argument("not an unsigned number");
    uint64_t v = 0;
    for (char c : AText) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (c < '0' || c > '9' || v > (UINT64_MAX - d) / 10) throw std::invalid_argument("not an unsigned number");
        v = v * 10 + d;
    }
    return v;
}

TStrings OkOrBad(bool AOk) { return {AOk ? "OK" : "BAD"}; }

}  // namespace

// ---- Console ------------------------------------------------------------------------------

bool THandlerCommands::Console(uint8_t Command, const TStrings& Args) {
    switch (Command) {
        case 0: CreateWalletCmd(Args); return true;
        case 1: OpenWalletCmd(Args); return true;
        case 2: GetWalletListCmd(); return true;
        case 3: CreateTokenCmd(Args); return true;
        case 4: CreateTransferCmd(Args); return true;
        case 5: WhoAmICmd(); return true;
        case 6: GetBalanceCmd(Args); return true;
        case 7: BuyQMCmd(); return true;
        case 9: H.CheckBC(); return true;
        case 10: RegServiceCmd(Args); return true;
        case 11: Msg("Warning: Bad args"); return true;
        case 12: SetPasswordCmd(Args); return true;
        case 13: SetServiceDataCmd(Args); return true;
        case 253: DoMining(); return true;
        default: return false;
    }
}

// ---- GUI set ---------------------------------------------------------------------------------

void THandlerCommands::GUI(uint8_t Command, const TStrings& Args, const TCallBack& ACallback) {
    try {
        GUICommand(Command, Args, ACallback);
    } catch (const std::exception&) {
        // The arguments may hold passwords or words: only the code is named.
        const std::string code = " Command: " + std::to_string(Command);
        Msg(std::string(THandlerCore::ClassName) + "HandleGUICommand " + code, tcError);
        H.Log().DoError("THandlerCore.HandleGUICommand", code);
    }
}

void THandlerCommands::GUICommand(uint8_t Command, const TStrings& Args, const TCallBack& ACallback) {
    switch (Command) {
        case 0: return CreateWalletAnswer(Args, false, ACallback);
        case 1: return GUIOpenWallet(Args, ACallback);
        case 2:
            if (Facade().CheckAddress(THash::FromString(Arg(Args, 0)))) ACallback({});
            return;
        case 3: return ACallback(BalanceAnswer(WalletID.load()));
        case 4: {
            std::string sign, reason;
            const bool ok = CreateTransferWeb(NodeSigner(), sign, Arg(Args, 0), Arg(Args, 1), Arg(Args, 2), reason);
            return ACallback(ok ? TStrings{"OK", sign} : TStrings{"BAD", reason});
        }
        case 5: {
            const std::string symbol = TrimText(Arg(Args, 0));
            const uint64_t token =
                symbol.size() <= TSymbol::Size ? Facade().TryGetTokenID(TSymbol::FromString(symbol)) : 0;
            return ACallback(H.GetTransactionHistory(WalletID.load(), token));
        }
        case 6: {
            const TWallet w = Wallets().CurrentWallet();
            WordsAnswer(w, Arg(Args, 0), ACallback);
            return;
        }
        case 7: return ACallback(OkOrBad(Wallets().RestoreWalletWithWords(Arg(Args, 0), Arg(Args, 1))));
        case 8: return ACallback(OkOrBad(Wallets().RestoreWalletWithCC(Arg(Args, 0), Arg(Args, 1))));
        case 9: return ACallback(OkOrBad(BuyQMWeb(NodeSigner())));
        case 10:
            Wallets().RemoveWallet(Arg(Args, 0));
            return ACallback({Wallets().GetWallets()});
        case 11: {
            std::string reason;
            const bool ok =
                CreateTokenWeb(NodeSigner(), Arg(Args, 0), Arg(Args, 1), Arg(Args, 2), Arg(Args, 3), reason);
            return ACallback(ok ? TStrings{"OK"} : TStrings{"BAD", reason});
        }
        case 12: return ACallback({Wallets().CurrentWallet().GetAddress().ToString()});
        case 16: H.SaveConfigNet(Arg(Args, 0)); return;
        case 17:
            Msg(std::string(THandlerCore::ClassName) + "HandleGUICommand " + "Command: CMD_GUI_DO_RESTART", tcAlert);
            H.Log().DoAlert("THandlerCore.HandleGUICommand", "Command: CMD_GUI_DO_RESTART");
            H.Restart();
            return;
        case 18:
            return ACallback(H.CheckMiningAccount() ? TStrings{"OK", H.Parts().Config->NodeStateAsStr()}
                                                    : TStrings{"BAD"});
        case 19: return ChangeNetState(Args, ACallback);
        case 255: return ACallback({Wallets().GetWallets()});
        default: return;  // 14 and 15 (configuration and network switches) are not offered
    }
}

void THandlerCommands::GUIOpenWallet(const TStrings& Args, const TCallBack& ACallback) {
    const std::string& address = Arg(Args, 0);
    const std::string& password = Arg(Args, 1);
    const uint64_t id = Facade().TryGetAccountID(THash::FromString(address));
    if (!MainConnected.load()) return ACallback({"BAD", Message(147)});
    if (id == 0 || id == NoWalletID) {
        WalletID = NoWalletID;
        return ACallback({"BAD", Message(148)});
    }
    if (!Wallets().OpenWallet(address, password)) {
        WalletID = NoWalletID;
        return ACallback({"BAD", Message(109)});
    }
    WalletID = id;
    ACallback({"OK", ""});
}

void THandlerCommands::ChangeNetState(const TStrings& Args, const TCallBack& ACallback) {
    H.Log().DoAlert("THandlerCore.HandleGUICommand", "Command: CMD_GUI_DO_CHANGE_NET_STATE");
    const std::string& state = Arg(Args, 0);
    TConfig& config = *H.Parts().Config;
    IHandlerEngine* engine = H.Parts().Engine;
    if (state == "Validator") {
        if (GetMyIP() != config.StaticIP()) return ACallback({"BAD", Message(131), Message(129)});
        if (engine) engine->SetActive(true);
        if (engine && engine->Active()) {
            H.SaveConfigNet("Validator");
            return ACallback({"OK", Message(132)});
        }
        H.SaveConfigNet("FullNode");
        return ACallback({"BAD", Message(131), Message(130)});
    }
    if (state == "FullNode") {
        H.Log().DoAlert("THandlerCore.HandleGUICommand",
                        "Command: CMD_GUI_DO_CHANGE_NET_STATE ConsensusCore.Active := false");
        if (engine) engine->SetActive(false);
        H.SaveConfigNet("FullNode");
        return ACallback({"OK", Message(131)});
    }
}

// ---- Web set ---------------------------------------------------------------------------------------

void THandlerCommands::Web(uint8_t Command, const TStrings& Args, const TCallBack& ACallback) {
    try {
        WebCommand(Command, Args, ACallback);
    } catch (const std::exception& e) {
        H.Log().DoError("THandlerCore.HandleWebDataControl",
                        "Command: " + std::to_string(Command) + " ERROR: " + e.what());
    }
}

void THandlerCommands::WebCommand(uint8_t Command, const TStrings& Args, const TCallBack& ACallback) {
    switch (Command) {
        case 0: return CreateWalletAnswer(Args, true, ACallback);
        case 1: return WebOpenWallet(Args, ACallback);
        case 3: return ACallback(BalanceAnswer(UInt64Arg(Arg(Args, 0))));
        case 4: {
            std::string sign, reason;
            const bool ok = CreateTransferWeb(Slot(), sign, Arg(Args, 0), Arg(Args, 1), Arg(Args, 2), reason);
            return ACallback(ok ? TStrings{"OK", sign} : TStrings{"BAD", reason});
        }
        case 6: WordsAnswer(Slot().Wallet, Arg(Args, 0), ACallback); return;
        case 7: return ACallback(OkOrBad(Wallets().RestoreWalletWithWords(Arg(Args, 0), Arg(Args, 1))));
        case 8: return ACallback(OkOrBad(Wallets().RestoreWalletWithCC(Arg(Args, 0), Arg(Args, 1))));
        case 9: return ACallback(OkOrBad(BuyQMWeb(Slot())));
        case 11: {
            std::string reason;
            const bool ok = CreateTokenWeb(Slot(), Arg(Args, 0), Arg(Args, 1), Arg(Args, 2), Arg(Args, 3), reason);
            return ACallback(ok ? TStrings{"OK"} : TStrings{"BAD", reason});
        }
        case 12: return ACallback({Slot().Wallet.GetAddress().ToString()});
        case 13: {
            const std::string address = Wallets().CheckWords(Arg(Args, 0));
            return ACallback(address.empty() ? TStrings{"BAD"} : TStrings{"OK", address});
        }
        case 14: {
            const TStrings pair{Arg(Args, 0), Arg(Args, 1)};
            return ACallback(RegServiceWeb(Slot(), pair) ? TStrings{"OK", pair[1]} : TStrings{"BAD"});
        }
        case 15: {
            std::string reason;
            return ACallback(SetServiceDataWeb(Slot(), Args, reason) ? TStrings{"OK", Arg(Args, 0)}
                                                                     : TStrings{"BAD", reason});
        }
        default: return;
    }
}

void THandlerCommands::WebOpenWallet(const TStrings& Args, const TCallBack& ACallback) {
    const std::string& address = Arg(Args, 0);
    TSigner slot;
    slot.Wallet = Wallets().ReadWallet(address, Arg(Args, 1));
    if (HasWallet(slot.Wallet)) slot.ID = Facade().TryGetAccountID(slot.Wallet.GetAddress());
    const bool ok = HasWallet(slot.Wallet) && slot.ID != 0 && slot.ID != NoWalletID;
    {
        // A wallet without account signs nothing: the slot stays empty.
        std::lock_guard lock(FCSSlot);
        FSlot = ok ? slot : TSigner{};
    }
    ACallback(OkOrBad(ok));
}

// Code 0 of both sets: [address, message].
void THandlerCommands::CreateWalletAnswer(const TStrings& Args, bool AWeb, const TCallBack& ACallback) {
    const std::string& password = Arg(Args, 0);
    if (!MainConnected.load()) return ACallback({"", Message(147)});
    if (!AWeb) {
        const int32_t sent = CreateWalletAndSend(password, false);
        if (sent < 0 && !HasWallet(Wallets().CurrentWallet())) return ACallback({"", ""});
        if (sent <= 0) return ACallback({"", Message(147)});
        return ACallback({Wallets().CurrentWallet().GetAddress().ToString(), ""});
    }
    TSigner slot;
    slot.Wallet = Wallets().CreateWallet(password);
    if (!HasWallet(slot.Wallet)) return ACallback({"", ""});
    const THash address = slot.Wallet.GetAddress();
    {
        std::lock_guard lock(FCSSlot);
        FSlot = slot;
    }
    // A wallet made over HTTP never shows its words on the console.
    H.NoteRegistration(address, std::string());
    if (SendUp(CMD_REQUEST_NEW_CC, Facade().CreateTrxNewWallet(slot.Wallet)) <= 0)
        return ACallback({"", Message(147)});
    Msg("Trying create your wallet: " + address.ToString());
    ACallback({address.ToString(), ""});
}

bool THandlerCommands::WordsAnswer(const TWallet& AWallet, const std::string& APassword, const TCallBack& ACallback) {
    if (!HasWallet(AWallet)) return false;
    // The stored file must open under the password and hold this very wallet.
    if (!(Wallets().ReadWallet(AWallet.GetAddress().ToString(), APassword) == AWallet)) return false;
    ACallback({AWallet.GetWords()});
    return true;
}
