// The writer and the checker of the crash test (tests/e2e/test_crash_recovery.py):
//
//   tool_crash_writer write WORK ACKS SEED [speaker|group]
//     opens the chains of WORK (TESTNET) and approves batches of account
//     registrations and transfers through the approve path until it is
//     killed; after each approval returns (its batch flushed), appends one
//     line "ACK <A|T> <block number> <SHA-256 of the block image, hex>" per
//     block written to the file ACKS, in one write.
//   tool_crash_writer check WORK ACKS [speaker|group]
//     opens a copy of WORK as the node would after a crash, and prints
//     "CHECK acked=<n> lost=<n> disagree=<n> accounts=<n> transfers=<n>":
//     acknowledged blocks missing or changed, and fast-index entries that
//     differ from a replay of the chains' blocks. Exit status 0 when both
//     counts are 0, 1 when not, 2 when the chains cannot be opened.
//   With "speaker" both run as the network's initial speaker (configured as
//   Speaker, started with "init"): the chains open while the node state is
//   still Invalid, as at a real start, the writer then runs as Speaker, and
//   the check replays the blocks under the speaker's rule (a debit of token 1
//   that has a balance adds).
//   With "group" they run as the initial speaker too, but the writer sends
//   signed transfers through the intake from several threads at once, so
//   that they are taken in groups; after each answer it appends one line
//   "ACK <SHA-256 of the record, hex>" (accepted) or "REF <...>" (refused)
//   to ACKS. The check then also tells, as lost, an accepted transfer that
//   is not stored once or not named by a main block of its number and hash,
//   and a refused one that is stored.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Paths.h"
#include "chain/AccountChain.h"
#include "chain/BlockChainCore.h"
#include "chain/MainChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "platform/SysCall.h"
#include "facade/BlockChainInquiries.h"
#include "wallet/WalletCore.h"
#include "wallet/WalletTypes.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kAccounts = 40;  // transfers move between accounts 1..kAccounts

std::string Hex(TByteView b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

std::string ImageDigest(TBaseChain& chain, uint64_t n) {
    const auto block = chain.GetBlock(n);
    return block ? Hex(Sha256Hash(block->GetData()).View()) : std::string("none");
}

void UseWorkFolder(const std::string& work) {
    WorkPath = work;
    CurrentNet = TNET::TESTNET;
    Paths = PathsForNet(TNET::TESTNET);
}

// The start words and node states of a node started with "init" and
// configured as Speaker, or of an ordinary one.
void StartAs(bool speaker) {
    ProgramArgs = speaker ? TStrings{"init"} : TStrings{};
    InitialSpeaker = InitialSpeakerOf(speaker ? TNodeState::Speaker : TNodeState::Validator);
    NodeState = TNodeState::Invalid;  // until the system check, after the chains opened
}

// The system check's outcome for the node started by StartAs.
void CheckedAs(bool speaker) { NodeState = speaker ? TNodeState::Speaker : TNodeState::Validator; }

// A debit of `amount` from a balance that exists, as the node's rule is.
void ReplayDebit(uint64_t& balance, uint64_t tokenID, uint64_t amount, bool speaker) {
    if (speaker && tokenID == 1)
        balance += amount;
    else
        balance -= amount;
}

// The signing wallet, made once per work folder (key generation is slow).
TWallet SigningWallet(const std::string& work) {
    const fs::path file = fs::path(work) / "signer.wallet";
    TWallet w;
    std::ifstream in(file, std::ios::binary);
    const TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (w.FromBytes(bytes) && w.KeyPairSigns()) return w;
    w = TWallet::Create();
    const TBytes out = w.ToBytes();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return w;
}

TBytes AccountImage(uint64_t key) {
    TAccountTrxV0 t;
    for (size_t i = 0; i < t.AccountInfo.PublicKey.data.size(); ++i)
        t.AccountInfo.PublicKey.data[i] = static_cast<uint8_t>(key >> (8 * (i % 8)));
    t.AccountInfo.Address = Sha256Hash(t.AccountInfo.PublicKey.View());
    return TAccountBlockV0(t, THash{}).GetData();
}

TBytes TransferImage(uint64_t from, uint64_t to, uint64_t amount) {
    TTransferTrxV0 t;
    t.TransferInfo.DateTimeUnix = 1700000000;
    t.TransferInfo.DirectFrom = from;
    t.TransferInfo.DirectTo = to;
    t.TransferInfo.Amount = amount;
    t.TransferInfo.TokenID = 1;
    return TTransferBlockV1(t, THash{}).GetData();
}

int Write(const std::string& work, const std::string& acks, uint64_t seed, bool speaker) {
    UseWorkFolder(work);
    StartAs(speaker);
    const TWallet wallet = SigningWallet(work);
    TBlockChainCore core;
    CheckedAs(speaker);
    auto& accounts = static_cast<TAccountChain&>(*core.LinkChain().ChainOf(TTypesChain::Accounts));
    auto& transfers = static_cast<TTransferChain&>(*core.LinkChain().ChainOf(TTypesChain::Transfers));
    // Checkpoints often, so that kills meet them too.
    accounts.SetCheckpointInterval(3, 32);
    transfers.SetCheckpointInterval(5, 64);
    const int out = ::open(acks.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0) return 2;
    std::mt19937_64 rng(seed);
    for (;;) {
        const bool ofAccounts = rng() % 4 == 0;
        TBaseChain& chain = ofAccounts ? static_cast<TBaseChain&>(accounts) : transfers;
        const size_t n = 1 + rng() % 12;
        for (size_t i = 0; i < n; ++i) {
            if (ofAccounts) {
                // Now and then an address already registered: refused.
                chain.SetBlock(AccountImage(rng() % 8 == 0 ? 1 : rng()));
                continue;
            }
            const uint64_t from = rng() % 3 == 0 ? 0 : 1 + rng() % kAccounts;
            const uint64_t to = 1 + rng() % kAccounts;
            const uint64_t held = transfers.GetBalance(from, 1);
            // Mostly what the sender holds; now and then more: refused.
            const uint64_t amount = from == 0 ? 1 + rng() % 1000 : rng() % 10 == 0 ? held + 1 : rng() % (held + 1);
            chain.SetBlock(TransferImage(from, to, amount));
        }
        std::vector<THelpInfoMainChain> written;
        try {
            written = ofAccounts ? accounts.ApproveBlocks(wallet) : transfers.ApproveBlocks(wallet);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "approval failed: %s\n", e.what());
            continue;
        }
        std::string lines;
        for (const THelpInfoMainChain& w : written)
            lines += std::string("ACK ") + (ofAccounts ? "A " : "T ") + UInt64Text(w.ID) + " " +
                     ImageDigest(chain, w.ID) + "\n";
        if (!lines.empty() && !platform::WriteAll(out, lines.data(), lines.size())) return 2;
    }
}

// The token the group mode moves (token 1 follows the speaker's rule of its
// own), and how much of it account 1 is issued.
constexpr uint64_t kGroupToken = 2;
constexpr uint64_t kGroupVolume = uint64_t{1} << 40;

TBytes TokenRecord(const TWallet& w, const char* symbol) {
    TTokensTrxV0 t;
    t.TokensInfo.Owner = 1;
    t.TokensInfo.Symbol = TSymbol::FromString(symbol);
    t.TokensInfo.Volume = kGroupVolume;
    t.SignTrx(w);
    return t.ToBytes();
}

// Account 1 of the signing wallet and tokens 1 and 2 issued to it, as far as
// an earlier run did not make them.
bool GroupBootstrap(TBlockChainCore& core, const TWallet& wallet) {
    TBlockChainInquiries& facade = core.Inquiries();
    uint64_t count = 0;
    if (core.LinkChain().ChainOf(TTypesChain::Accounts)->GetLastBlockID() == 0) {
        WalletID = 0;
        TAccountTrxV0 account;
        account.AccountInfo.PublicKey = wallet.PubKey;
        account.AccountInfo.Address = wallet.GetAddress();
        account.SignTrx(wallet);
        if (!facade.SetTrxCacheChain(TTypesChain::Accounts, account.ToBytes(), wallet, count)) return false;
    }
    WalletID = 1;
    const auto& tokens = static_cast<TTokensChain&>(*core.LinkChain().ChainOf(TTypesChain::Tokens));
    for (const char* symbol : {"TVRC", "COIN"})
        if (tokens.GetIDToken(TSymbol::FromString(symbol)) == 0 &&
            !facade.SetTrxCacheChain(TTypesChain::Tokens, TokenRecord(wallet, symbol), wallet, count))
            return false;
    return tokens.GetIDToken(TSymbol::FromString("COIN")) == kGroupToken;
}

std::string RecordDigest(TByteView record) { return Hex(Sha256Hash(record).View()); }

// Threads sending transfers of account 1 through the intake until killed;
// now and then one beyond its funds or with a broken signature (refused).
int WriteGroups(const std::string& work, const std::string& acks, uint64_t seed) {
    UseWorkFolder(work);
    StartAs(true);
    const TWallet wallet = SigningWallet(work);
    TBlockChainCore core;
    CheckedAs(true);
    auto& transfers = static_cast<TTransferChain&>(*core.LinkChain().ChainOf(TTypesChain::Transfers));
    transfers.SetCheckpointInterval(5, 64);
    const int out = ::open(acks.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0) return 2;
    if (!GroupBootstrap(core, wallet)) {
        std::fprintf(stderr, "the accounts and tokens cannot be made\n");
        return 2;
    }
    constexpr int kThreads = 4;
    std::vector<std::jthread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            std::mt19937_64 rng(seed * kThreads + static_cast<uint64_t>(k));
            for (;;) {
                TTransferTrxV0 t;
                t.TransferInfo = {{}, 1700000000 + static_cast<int64_t>(rng() % 1000000), 1,
                                  2 + rng() % (kAccounts - 1), rng() % 20 == 0 ? kGroupVolume * 2 : 1 + rng() % 9,
                                  kGroupToken};
                t.SignTrx(wallet);
                if (rng() % 20 == 0) t.OwnerSign.data[7] ^= 1;
                const TBytes record = t.ToBytes();
                uint64_t count = 0;
                const bool taken =
                    core.Inquiries().SetTrxCacheChain(TTypesChain::Transfers, record, wallet, count);
                const std::string line = (taken ? "ACK " : "REF ") + RecordDigest(record) + "\n";
                if (!platform::WriteAll(out, line.data(), line.size())) std::_Exit(2);
            }
        });
    return 0;  // never reached while the threads run: the process is killed
}

// The accepted transfers of ACKS are stored once and named by the main
// chain, the refused ones are not stored; how many are not so.
int CheckGroups(const std::string& acks, TTransferChain& transfers, TBaseChain& mainChain, int& acked) {
    std::map<std::string, std::vector<uint64_t>> stored;  // record digest: block numbers
    const uint64_t last = transfers.GetLastBlockID();
    for (uint64_t n = 1; n <= last; ++n)
        if (const auto block = transfers.GetKindBlock(n)) stored[RecordDigest(block->Trx.ToBytes())].push_back(n);
    std::map<uint64_t, THash> named;  // transfer block number: the hash its main block names
    auto& main = static_cast<TMainChain&>(mainChain);
    for (uint64_t n = 1; n <= main.GetLastBlockID(); ++n)
        if (const auto block = main.GetKindBlock(n);
            block && block->Trx.MainInfo.IDChain == static_cast<uint8_t>(TTypesChain::Transfers))
            named[static_cast<uint32_t>(block->Trx.MainInfo.IDBlock)] = block->Trx.MainInfo.HashBlock;
    int lost = 0;
    std::ifstream in(acks);
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) break;  // a line the kill cut short
        std::istringstream words(line);
        std::string tag, digest;
        if (!(words >> tag >> digest)) continue;
        const auto it = stored.find(digest);
        bool right = true;
        if (tag == "REF") {
            right = it == stored.end();
        } else if (tag == "ACK") {
            ++acked;
            right = it != stored.end() && it->second.size() == 1;
            if (right) {
                const uint64_t n = it->second.front();
                const auto block = transfers.GetKindBlock(n);
                right = block && named.count(n) && named[n] == block->GetHash();
            }
        }
        if (!right) {
            ++lost;
            std::fprintf(stderr, "lost: %s\n", line.c_str());
        }
    }
    return lost;
}

int Check(const std::string& work, const std::string& acks, bool speaker, bool groups) {
    StartAs(speaker);
    // A copy, so that the next writer meets the folder the kill left.
    const fs::path copy = work + ".check";
    fs::remove_all(copy);
    fs::copy(work, copy, fs::copy_options::recursive);
    UseWorkFolder(copy.string());
    int lost = 0, disagree = 0, acked = 0;
    uint64_t accountCount = 0, transferCount = 0;
    try {
        TBlockChainCore core;
        auto& accounts = static_cast<TAccountChain&>(*core.LinkChain().ChainOf(TTypesChain::Accounts));
        auto& transfers = static_cast<TTransferChain&>(*core.LinkChain().ChainOf(TTypesChain::Transfers));
        accountCount = accounts.GetLastBlockID();
        transferCount = transfers.GetLastBlockID();

        if (groups) lost = CheckGroups(acks, transfers, *core.LinkChain().ChainOf(TTypesChain::Main), acked);
        std::ifstream in(acks);
        for (std::string line; std::getline(in, line) && !groups;) {
            if (in.eof()) break;  // a line the kill cut short
            std::istringstream words(line);
            std::string tag, kind, digest;
            uint64_t id = 0;
            if (!(words >> tag >> kind >> id >> digest) || tag != "ACK") continue;
            ++acked;
            TBaseChain& chain = kind == "A" ? static_cast<TBaseChain&>(accounts) : transfers;
            if (ImageDigest(chain, id) != digest) {
                ++lost;
                std::fprintf(stderr, "lost: %s\n", line.c_str());
            }
        }

        // The account index against the account blocks.
        for (uint64_t n = 1; n <= accountCount; ++n) {
            const auto block = accounts.GetKindBlock(n);
            const THash address = block ? block->Trx.AccountInfo.Address : THash{};
            if (!block || accounts.GetID(address) != n || accounts.GetName(n) != address) {
                ++disagree;
                std::fprintf(stderr, "account %llu disagrees\n", static_cast<unsigned long long>(n));
            }
        }
        if (accounts.GetName(accountCount + 1) != THash{}) ++disagree;

        // The balances against a replay of the transfer blocks: a debit of a
        // pair without a record changes nothing, a credit makes one.
        std::map<std::pair<uint64_t, uint64_t>, uint64_t> replay{{{0, 0}, 0}};
        for (uint64_t n = 1; n <= transferCount; ++n) {
            const auto block = transfers.GetKindBlock(n);
            if (!block) {
                ++disagree;
                continue;
            }
            const TTransferInfoV0& t = block->Trx.TransferInfo;
            if (const auto from = replay.find({t.DirectFrom, t.TokenID}); from != replay.end())
                ReplayDebit(from->second, t.TokenID, t.Amount, speaker);
            replay[{t.DirectTo, t.TokenID}] += t.Amount;
        }
        std::map<std::pair<uint64_t, uint64_t>, uint64_t> index;
        for (const TBalancesIndex& e : transfers.FastIndex().Entries())
            if (!index.emplace(std::make_pair(e.AccountID, e.TokenID), e.Balance).second) ++disagree;
        for (const auto& [pair, balance] : replay) {
            const auto it = index.find(pair);
            if (it == index.end() || it->second != balance) {
                ++disagree;
                std::fprintf(stderr, "balance of account %llu disagrees\n",
                             static_cast<unsigned long long>(pair.first));
            }
        }
        if (index.size() != replay.size()) ++disagree;
    } catch (const std::exception& e) {
        std::printf("REOPEN-FAILED %s\n", e.what());
        fs::remove_all(copy);
        return 2;
    }
    fs::remove_all(copy);
    std::printf("CHECK acked=%d lost=%d disagree=%d accounts=%llu transfers=%llu\n", acked, lost, disagree,
                static_cast<unsigned long long>(accountCount), static_cast<unsigned long long>(transferCount));
    return lost == 0 && disagree == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const bool groups = args.size() > 3 && args.back() == "group";
        const bool speaker = groups || (args.size() > 3 && args.back() == "speaker");
        const size_t words = args.size() - (speaker ? 1 : 0);
        if (words == 4 && args[0] == "write")
            return groups ? WriteGroups(args[1], args[2], std::stoull(args[3]))
                          : Write(args[1], args[2], std::stoull(args[3]), speaker);
        if (words == 3 && args[0] == "check") return Check(args[1], args[2], speaker, groups);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: tool_crash_writer write WORK ACKS SEED [speaker|group] | check WORK ACKS [speaker|group]\n");
    return 2;
}
