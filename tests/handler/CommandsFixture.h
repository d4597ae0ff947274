// The command operations over a real chain facade and a real wallet core in
// a temporary work folder: a small chain of a genesis account and two
// wallets' accounts, the coin TVRC (8 decimals) and the token GOLD (2
// decimals) with known balances, and the upstream sends captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppCore/Controller/HandlerCommands.h"
#include "facade/FacadeFixture.h"
#include "handler/HandlerFakes.h"
#include "wallet/WalletCore.h"

namespace commands_test {

using namespace handler_test;

// Wallets made once for the program (key generation is slow): two that the
// chain registers and one it does not know.
inline const TWallet& KnownWallet(size_t k) {
    static const std::vector<TWallet> w = [] {
        std::vector<TWallet> v;
        for (int i = 0; i < 3; ++i) v.push_back(TWallet::Create());
        return v;
    }();
    return w.at(k);
}

inline const std::string kPass1 = "first-secret-pass";
inline const std::string kPass2 = "second-secret-pass";
inline const std::string kPass3 = "third-secret-pass";

struct CommandsTest : FacadeFixture {
    FakeChain chain;
    FakeNet net;
    FakeEngine engine;
    FakeWallet wallet;
    FakeUI ui;
    TConfig config;
    platform::MainQueue queue;
    std::unique_ptr<TWalletCore> wallets;
    std::shared_ptr<THandlerCore> handler;
    uint64_t genesis = 0, a1 = 0, a2 = 0, tvrc = 0, gold = 0;
    uint64_t coinDecimals = 8;  // of TVRC; a test's constructor may change it
    std::string addr1, addr2, addr3;
    uint64_t savedWalletID = WalletID;
    TNodeState savedState = NodeState;
    bool savedConnected = MainConnected;
    TLanguages savedLanguage = UILanguage;

    void SetUp() override {
        std::filesystem::create_directories(Paths.load()->GetPathLog());
        std::filesystem::create_directories(Paths.load()->GetPathCryptoContainer());
        WalletCoreLog.Create("WalletCore", Paths.load()->GetPathLog());
        BlockChainLogs.Create("BlockChainLogs", Paths.load()->GetPathLog());
        wallets = std::make_unique<TWalletCore>();
        const std::string passes[] = {kPass1, kPass2, kPass3};
        for (size_t k = 0; k < 3; ++k)
            ASSERT_TRUE(wallets->RestoreWalletWithWords(TrimText(KnownWallet(k).GetWords()), passes[k]));
        addr1 = KnownWallet(0).GetAddress().ToString();
        addr2 = KnownWallet(1).GetAddress().ToString();
        addr3 = KnownWallet(2).GetAddress().ToString();

        genesis = Account(AddressOf(0));
        a1 = Account(KnownWallet(0).GetAddress());
        a2 = Account(KnownWallet(1).GetAddress());
        tvrc = Token("TVRC", coinDecimals);
        gold = Token("GOLD", 2);
        ASSERT_EQ(tvrc, 1u) << "the native coin is token 1";
        Transfer(genesis, a1, tvrc, 2000000000000);  // 20000 TVRC
        Transfer(genesis, a1, gold, 550);            // 5.5 GOLD
        Transfer(genesis, a2, tvrc, 50000000);       // 0.5 TVRC

        config.FStaticIP = "10.0.0.2";
        NodeState = TNodeState::FullNode;
        WalletID = NoWalletID;
        MainConnected = true;
        UILanguage = TLanguages::English;
        THandlerParts parts = HandlerParts(chain, net, &engine, wallet, ui, config, queue);
        parts.Facade = &facade();
        parts.WalletCore = wallets.get();
        THandlerTimings timings;
        timings.NewBlocksDelay = std::chrono::hours(1);  // the block request never goes out in a test
        handler = THandlerCore::Create(std::move(parts), timings);
    }
    void TearDown() override {
        handler.reset();
        wallets.reset();
        WalletCoreLog.Close();
        BlockChainLogs.Close();
        WalletID = savedWalletID;
        NodeState = savedState;
        MainConnected = savedConnected;
        UILanguage = savedLanguage;
    }

    // Opens wallet 1 (or k) through the console, lines cleared afterwards.
    void OpenConsole(const std::string& addr = {}, const std::string& pass = kPass1) {
        Console(1, {"wa", addr.empty() ? addr1 : addr, "p", pass});
        ui.lines.clear();
    }
    void Console(uint8_t code, const TStrings& args) { handler->HandleCommand(code, args); }
    // The lines shown since the last clear, then cleared.
    std::vector<std::string> Lines() {
        std::vector<std::string> l = ui.Lines();
        ui.lines.clear();
        return l;
    }
    // The packets sent upstream since the last call.
    std::vector<TPacket> Sent() {
        std::vector<TPacket> p;
        for (const TBytes& b : net.Up()) p.push_back(TPacket::FromBytes(b));
        std::lock_guard lock(net.mu);
        net.up.clear();
        return p;
    }
    // The answers of one call of a command set: none, or one array.
    std::vector<TStrings> Web(uint8_t code, const TStrings& args) {
        std::vector<TStrings> answers;
        handler->HandleWebDataControl(code, args, [&](const TStrings& a) { answers.push_back(a); });
        return answers;
    }
    std::vector<TStrings> GUI(uint8_t code, const TStrings& args) {
        std::vector<TStrings> answers;
        handler->HandleGUICommand(code, args, [&](const TStrings& a) { answers.push_back(a); });
        return answers;
    }
};

}  // namespace commands_test
