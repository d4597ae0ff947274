// Nodes for the facade's tests: each a chain core over its own work folder
// on TESTNET, side by side in one test, with wallets made once per program
// and builders of signed transaction records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "AppCore/Paths.h"
#include "AppCore/Types.h"
#include "chain/AccountChain.h"
#include "chain/BlockChainCore.h"
#include "chain/ChainFixture.h"
#include "chain/MainChain.h"
#include "chain/MiningChain.h"
#include "chain/VotingResultChain.h"
#include "chain/MinedChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/MemoryChains.h"
#include "platform/Clock.h"
#include "wallet/WalletCore.h"

// Wallet k of a few made once for the whole program (key generation is slow).
inline const TWallet& Wallet(size_t k) {
    static const std::vector<TWallet> wallets = [] {
        std::vector<TWallet> w;
        for (int i = 0; i < 4; ++i) w.push_back(TWallet::Create());
        return w;
    }();
    return wallets.at(k);
}

// One node: its chains in `folder`, opened while the global data paths point
// there. Chains keep their files open, so nodes may then live side by side.
struct TNode {
    std::string folder;
    std::unique_ptr<TBlockChainCore> core;

    explicit TNode(const std::string& AFolder) : folder(AFolder) { Open(); }
    void Open() {
        core.reset();
        Select();
        ASSERT_EQ(Paths.load()->GetPathBlockChain().rfind(folder, 0), 0u) << "the chains must lie in the node's folder";
        std::filesystem::create_directories(Paths.load()->GetPathBlockChain());
        core = std::make_unique<TBlockChainCore>();
    }
    // Points the data paths (and so new logs) at this node.
    void Select() const {
        // The data paths follow WorkPath only while it names a folder.
        std::filesystem::create_directories(folder);
        WorkPath = folder;
        Paths = PathsForNet(TNET::TESTNET);
    }
    TBlockChainInquiries& Facade() { return core->Inquiries(); }
    const TLinkChain& Link() const { return core->LinkChain(); }
    uint64_t Last(TTypesChain kind) const { return Link().GetLastIDBlock(kind); }
    uint64_t Balance(uint64_t account, uint64_t token) const {
        return Link().TransfersChain->GetBalance(account, token);
    }
    size_t Cached(TTypesChain kind) const { return Link().ChainOf(kind)->GetCacheCount(); }

    // Every chain and fast-index file with its bytes, by name, after every
    // chain wrote its index files (which otherwise follow at checkpoints).
    std::map<std::string, TBytes> Files() const {
        for (uint8_t k = 0; k <= static_cast<uint8_t>(TTypesChain::Mined); ++k) {
            TBaseChain* chain = Link().ChainOf(static_cast<TTypesChain>(k));
            if (chain) {
                EXPECT_TRUE(chain->Close());
            }
        }
        std::map<std::string, TBytes> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file() && e.path().string().find("/logs") == std::string::npos &&
                e.path().extension() != ".log")
                files[std::filesystem::relative(e.path(), folder).string()] = ReadFileBytes(e.path());
        return files;
    }

    // Imports a buffer; AError gets the import's error text.
    bool Import(const TBytes& buffer, std::string& AError, bool inForce = false) {
        TMemoryChains batch(Link());
        batch.ParseBufer2(buffer, inForce);
        return batch.SetNewBlocks(AError);
    }
    bool Import(const TBytes& buffer) {
        std::string error;
        const bool ok = Import(buffer, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // The stored main blocks `from` to the last as a batch.
    TBytes Export(uint64_t from) {
        TMemoryChains batch(Link());
        return batch.GetBlocksIntervalToBytes(from, Last(TTypesChain::Main));
    }
};

// Both nodes hold the same chain and fast-index files, byte for byte; a file
// whose name ends in ASkip (when given) is not compared.
inline void ExpectSameFiles(const TNode& a, const TNode& b, const std::string& ASkip = {}) {
    const auto fa = a.Files(), fb = b.Files();
    ASSERT_EQ(fa.size(), fb.size());
    for (const auto& [name, bytes] : fa) {
        ASSERT_TRUE(fb.count(name)) << name;
        if (!ASkip.empty() && name.size() >= ASkip.size() &&
            name.compare(name.size() - ASkip.size(), ASkip.size(), ASkip) == 0)
            continue;
        const TBytes& other = fb.at(name);
        if (bytes == other) continue;
        size_t at = 0;
        while (at < bytes.size() && at < other.size() && bytes[at] == other[at]) ++at;
        ADD_FAILURE() << name << ": " << bytes.size() << " and " << other.size() << " bytes, first difference at "
                      << at;
    }
}

// The node's process-wide state saved and given back: data paths, network,
// node state, program words, the open wallet's account and the clock.
struct NodeTest : ::testing::Test {
    TempFolder dir;
    std::string savedWorkPath = WorkPath;
    std::shared_ptr<IBasePaths> savedPaths = Paths.load();
    TNET savedNet = CurrentNet;
    TNodeState savedState = NodeState;
    TStrings savedArgs = ProgramArgs;
    bool savedSpeaker = InitialSpeaker;
    uint64_t savedWalletID = WalletID;

    NodeTest() { CurrentNet = TNET::TESTNET; }
    ~NodeTest() override {
        platform::UseSystemClock();
        WorkPath = savedWorkPath;
        Paths = savedPaths;
        CurrentNet = savedNet;
        NodeState = savedState;
        ProgramArgs = savedArgs;
        InitialSpeaker = savedSpeaker;
        WalletID = savedWalletID;
    }
    std::string Folder(const std::string& name) const { return dir.File(name); }

    // This process as the initial speaker, or as a validator.
    static void BeInitialSpeaker() {
        NodeState = TNodeState::Speaker;
        ProgramArgs = {"init"};
        InitialSpeaker = true;
    }
    static void BeValidator() {
        NodeState = TNodeState::Validator;
        ProgramArgs = {};
        InitialSpeaker = false;
    }
};

// Signed records as the command handler builds them.
inline TBytes AccountRecord(const TWallet& w) {
    TAccountTrxV0 t;
    t.AccountInfo.PublicKey = w.PubKey;
    t.AccountInfo.Address = w.GetAddress();
    t.SignTrx(w);
    return t.ToBytes();
}
inline TTransferTrxV0 Transfer(const TWallet& w, uint64_t from, uint64_t to, uint64_t amount, uint64_t token,
                               int64_t time = platform::UnixSecondsNow()) {
    TTransferTrxV0 t;
    t.TransferInfo = {{}, time, from, to, amount, token};
    t.SignTrx(w);
    return t;
}
inline TBytes TransferRecord(const TWallet& w, uint64_t from, uint64_t to, uint64_t amount, uint64_t token,
                             int64_t time = platform::UnixSecondsNow()) {
    return Transfer(w, from, to, amount, token, time).ToBytes();
}
inline TBytes TokenRecord(const TWallet& w, uint64_t owner, const std::string& symbol, uint64_t volume,
                          uint64_t decimals = 0) {
    TTokensTrxV0 t;
    t.TokensInfo.Decimals = decimals;
    t.TokensInfo.Owner = owner;
    t.TokensInfo.Name = TName::FromString("Name of " + symbol);
    t.TokensInfo.Symbol = TSymbol::FromString(symbol);
    t.TokensInfo.Volume = volume;
    t.TokensInfo.TokenType = TToken::Token;
    t.TokensInfo.UnixTime = platform::UnixSecondsNow();
    t.SignTrx(w);
    return t.ToBytes();
}
inline TBytes ServiceRecord(const TWallet& w, uint64_t owner, const std::string& name) {
    TServiceV0 s;
    s.ServiceInfo.Owner = owner;
    s.ServiceInfo.Name = TName::FromString(name);
    s.ServiceInfo.UnixTime = platform::UnixSecondsNow();
    s.SignTrx(w);
    return s.ToBytes();
}
inline TBytes MinedRecord(const TWallet& w, uint64_t witness, int64_t time = platform::UnixSecondsNow()) {
    TMinedTrxV0 m;
    m.MinedInfo = {{}, witness, 7, time};
    m.SignTrx(w);
    return m.ToBytes();
}
inline TBytes Concat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Takes a record through the intake; ACountBlocks into `count` when given.
inline bool Intake(TNode& node, TTypesChain kind, const TBytes& bytes, const TWallet& w, uint64_t* count = nullptr) {
    uint64_t n = 0;
    const bool ok = node.Facade().SetTrxCacheChain(kind, bytes, w, n);
    if (count) *count = n;
    return ok;
}

// The token the tests move. Token 1 stays unmoved: on the initial speaker its
// balances follow a rule of their own (they are never debited).
inline constexpr uint64_t kCoin = 2;
// The mining right's price in the node that Bootstrap builds: 10000 units of
// token 1, which has no decimals there.
inline constexpr uint64_t kRightPrice = 10000;

// A node whose chains an initial speaker built: accounts 1 to 3 of wallets
// 0 to 2, and tokens 1 ("TVRC", 0 decimals, so a mining right costs
// kRightPrice) and kCoin ("COIN"), 20000 and 1000 units, owned by account 1
// and all issued to it. The process stays the initial speaker
// with wallet 0 open as account 1.
inline void Bootstrap(TNode& node) {
    NodeTest::BeInitialSpeaker();
    WalletID = 0;  // no account yet: the first registration is signed as account 0
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(Intake(node, TTypesChain::Accounts, AccountRecord(Wallet(k)), Wallet(0)));
        WalletID = 1;
    }
    ASSERT_TRUE(Intake(node, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "TVRC", 2 * kRightPrice), Wallet(0)));
    ASSERT_TRUE(Intake(node, TTypesChain::Tokens, TokenRecord(Wallet(0), 1, "COIN", 1000), Wallet(0)));
    ASSERT_EQ(node.Balance(1, kCoin), 1000u);
}
