// The command handler's command operations: the console commands that open
// wallets, answer questions and build transactions, and the two numbered
// command sets of the GUI and of the HTTP data source, which answer through a
// callback.
//
// The console and GUI forms act on the node's open wallet (the wallet core's
// current wallet and WalletID). The web set never touches them: it signs
// with a wallet slot of its own, filled by its code 0 (a new wallet) or code
// 1 (the caller's stored wallet read under its password).
//
// Files: HandlerWalletCommands.cpp (opening, listing, identity, balances,
// mining run), HandlerTransferCommands.cpp (wallet registration, transfers,
// the mining right), HandlerTokenCommands.cpp (tokens and services),
// HandlerCommandSets.cpp (the console dispatch and the two command tables),
// HandlerBalances.cpp (the balance rows).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "AppCore/Types.h"
#include "wallet/WalletTypes.h"

class THandlerCore;
class TBlockChainInquiries;
class TWalletCore;

// The text in single quotes, inner single quotes doubled.
std::string QuotedArg(const std::string& s);

// A wallet that signs and the account id it signs for (all ones: none).
struct TSigner {
    TWallet Wallet;
    uint64_t ID = ~uint64_t{0};
};

class THandlerCommands {
public:
    explicit THandlerCommands(THandlerCore& AHandler) : H(AHandler) {}

    // The console command of the code; false for a code without one.
    bool Console(uint8_t Command, const TStrings& Args);
    // The GUI and web sets: at most one answer each, none for an unknown code.
    void GUI(uint8_t Command, const TStrings& Args, const TCallBack& ACallback);
    void Web(uint8_t Command, const TStrings& Args, const TCallBack& ACallback);

    // Balance bytes (pairs of token id and raw amount) as rows of symbol,
    // amount text and decimals; a TVRC row of 0 in front when the coin is
    // absent.
    TStrings FormatBalances(TByteView ABalances);

    // The web set's wallet (a copy).
    TSigner Slot();

private:
    TBlockChainInquiries& Facade();
    TWalletCore& Wallets();
    // The node's open wallet with WalletID.
    TSigner NodeSigner();
    // True when the wallet is not the all-zero wallet (the address test).
    static bool HasWallet(const TWallet& AWallet);
    // The raw balance of the account in the token; 0 when none.
    uint64_t RawBalance(uint64_t AAccount, uint64_t AToken);
    // 10^decimals of the token; 0 past 64 bits.
    uint64_t OneUnit(uint64_t AToken);
    // A packet of the type to the upstream node: the send result.
    int32_t SendUp(uint8_t AType, TBytes ABody);
    void Msg(const std::string& AText, uint8_t AColour = 0);

    // ---- Wallets, identity, balances ---------------------------------------
    void OpenWalletCmd(const TStrings& Args);
    void GetWalletListCmd();
    void WhoAmICmd();
    void GetBalanceCmd(const TStrings& Args);
    void SetPasswordCmd(const TStrings& Args);
    void DoMining();
    TStrings BalanceAnswer(uint64_t AAccount);

    // ---- Registration, transfers, mining right -----------------------------
    void CreateWalletCmd(const TStrings& Args);
    // Creates the node's wallet, opens it and sends its registration.
    int32_t CreateWalletAndSend(const std::string& APassword, bool AFromConsole);
    void CreateTransferCmd(const TStrings& Args);
    bool CreateTransferWeb(const TSigner& ASigner, std::string& AOwnerSign, const std::string& ASymbol,
                           const std::string& AAddress, const std::string& AValue, std::string& AReason);
    void BuyQMCmd();
    bool BuyQMWeb(const TSigner& ASigner);

    // ---- Tokens and services -----------------------------------------------
    void CreateTokenCmd(const TStrings& Args);
    bool CreateTokenWeb(const TSigner& ASigner, const std::string& ASymbol, const std::string& AName,
                        const std::string& ADecimals, const std::string& AVolume, std::string& AReason);
    bool RegServiceCmd(const TStrings& Args);
    bool RegServiceWeb(const TSigner& ASigner, const TStrings& Args);
    bool SetServiceDataCmd(const TStrings& Args);
    bool SetServiceDataWeb(const TSigner& ASigner, const TStrings& Args, std::string& AReason);
    // The fee transfer of one TVRC to account 0.
    TBytes FeeTransfer(const TWallet& AWallet, std::string& AOwnerSign);
    // On the network's initial speaker a token record goes up alone, with no
    // fee: it is approved at once there, issuing the volume to its owner.
    bool IssuesTokensAlone() const;
    bool SendTokenAlone(const TWallet& AWallet, uint64_t AOwner, const std::string& ASymbol,
                        const std::string& AName, const std::string& ADecimals, const std::string& AVolume,
                        std::string& AReason);

    // ---- The two sets --------------------------------------------------------
    void GUICommand(uint8_t Command, const TStrings& Args, const TCallBack& ACallback);
    void WebCommand(uint8_t Command, const TStrings& Args, const TCallBack& ACallback);
    void GUIOpenWallet(const TStrings& Args, const TCallBack& ACallback);
    void WebOpenWallet(const TStrings& Args, const TCallBack& ACallback);
    void CreateWalletAnswer(const TStrings& Args, bool AWeb, const TCallBack& ACallback);
    void ChangeNetState(const TStrings& Args, const TCallBack& ACallback);
    // The wallet's words when APassword opens its stored file.
    bool WordsAnswer(const TWallet& AWallet, const std::string& APassword, const TCallBack& ACallback);

    THandlerCore& H;
    std::mutex FCSSlot;
    TSigner FSlot;
};
