// The chain facade: the one object through which the command handler, the
// consensus engine and the HTTP data source reach the eleven chains. It holds
// references to the chains (the chain core owns them), its two locks, a stop
// flag, two counters other parts read without a lock and the query index.
//
// The operations are grouped by theme, each group in source files of its own
// (FacadeBuilders.cpp, AccountQueries.cpp, TokenQueries.cpp,
// MiningQueries.cpp, ...). The builders and queries take no lock of the
// facade: they rely on the chains' own locks and the query index's.
//
// Lock order: FCSCacheTrx before FCSWriteBlocks wherever both are held, then
// the lock of a temporary memory chain, then a chain's own locks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Types.h"
#include "chain/AccountBlock.h"
#include "chain/ChainInfo.h"
#include "chain/ChainTypes.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensBlock.h"
#include "facade/AccountKeys.h"
#include "facade/CalcMiningResultCache.h"
#include "facade/HistoryPage.h"
#include "facade/LinkChain.h"
#include "facade/QueryIndex.h"
#include "facade/RangeStatement.h"
#include "facade/VerifiedBlocks.h"
#include "wallet/WalletTypes.h"

struct TTransferInfoV0;
class TSpeakerBatch;

class TBlockChainInquiries {
public:
    // Takes the references of a complete link.
    explicit TBlockChainInquiries(const TLinkChain& ALinkChain);
    ~TBlockChainInquiries();
    TBlockChainInquiries(const TBlockChainInquiries&) = delete;
    TBlockChainInquiries& operator=(const TBlockChainInquiries&) = delete;

    const TLinkChain& LinkChain() const { return FLinkChain; }

    // The stop request for a running chain verification; only ever set.
    bool Terminated() const { return FTerminated; }
    void SetTerminated() { FTerminated = true; }
    // The last main-chain block number as last read; 0 at first.
    uint64_t MainChainCnt() const { return FMainChainCnt; }
    // Pending transactions in the caches as last counted; -1 after a failure.
    int32_t CacheTrxCount() const { return FCacheTrxCount; }

    // ---- Signed transaction records of the open wallet ----------------------
    // Every builder signs with AWallet's key and gives the record's bytes; the
    // owner fields take the global WalletID.

    // The account registration of the wallet (192 bytes).
    TBytes CreateTrxNewWallet(const TWallet& Wallet);
    // A token record (134 bytes): ADecimals 0 to 8 and AVolume whole units as
    // unsigned decimal text, a new symbol, a name that neither begins nor ends
    // with "_". Empty when refused; empty and logged on any error.
    TBytes CreateTrxNewToken(const std::string& ASymbol, const std::string& AName, const std::string& ADecimals,
                             const std::string& AVolume, TToken AToken, const TWallet& AWallet);
    // The same with AOwner as the owner's account id.
    TBytes CreateTrxNewToken(const std::string& ASymbol, const std::string& AName, const std::string& ADecimals,
                             const std::string& AVolume, TToken AToken, const TWallet& AWallet, uint64_t AOwner);
    // A transfer record (104 bytes) of AAmount base units of the token
    // ASymbol from the wallet's account to AIDTo; OwnerSign receives the
    // signature's text. Unless IsForce, empty for an amount of 0 or the
    // all-ones account. Empty and logged on any error.
    TBytes CreateTrxNewTransfer(std::string& OwnerSign, const std::string& ASymbol, uint64_t AIDTo, uint64_t AAmount,
                                const TWallet& AWallet, bool IsForce);
    // A service registration (112 bytes); empty for an empty or taken name.
    TBytes CreateNewService(const std::string& AName, const TWallet& AWallet);
    // The same with AOwner as the owner's account id.
    TBytes CreateNewService(const std::string& AName, const TWallet& AWallet, uint64_t AOwner);
    // A service result of service ID; all zero when the service has no name.
    TServiceResultV0 SetServiceData(uint64_t ID, const TSRData& Data, const TWallet& AWallet);

    // Moves the chain folder and the fast-index folder of the running network
    // aside, each to its name + ".corrupted-" + the local time
    // "yyyymmdd_hhnnss" (never over an existing folder), and flushes the
    // folders above. The chains stay open on the moved files until the
    // restart; the next start makes fresh folders. Throws std::runtime_error
    // when a folder cannot be moved.
    void DoCorruptedBC();

    // ---- Pass-throughs -------------------------------------------------------
    bool TryCheckIfTokenExists(const TSymbol& Symbol) const;
    // The address of account AccID; the zero hash for an unknown account.
    THash TryGetAccountAddress(uint64_t AccID) const;
    // (token id, balance) pairs of the account, 8 bytes little-endian each.
    TBytes GetBalances(uint64_t AAccountID) const;

    // ---- Amounts -------------------------------------------------------------
    // Whole units to base units, rounded half to even; 0 for a negative,
    // non-finite or too large volume.
    static uint64_t GetAmountFromVolume(double Volume, uint64_t Decimals);
    // Base units to whole units.
    static double GetVolumeFromAmount(uint64_t Amount, uint64_t Decimals);
    // Base units to whole units as text with DecimalSeparatorText, without
    // trailing fraction zeros ("1.5", "0.00000005", "10"); IsForce only tells
    // the two forms apart.
    static std::string GetVolumeFromAmount(uint64_t Amount, uint64_t Decimals, bool IsForce);
    double GetVolumeFromAmountToken(uint64_t Amount, uint64_t TokenID);

    // ---- Accounts and balances -----------------------------------------------
    bool CheckAddress(const THash& AHash) const;
    // All ones when the address is not registered.
    uint64_t TryGetAccountID(const THash& AHash) const;
    // The chain of AType holds block AID; true for kinds without a chain.
    bool CheckAnyID(TTypesChain AType, uint64_t AID) const;
    // The key of account AID; all zero for an unknown account.
    TPublicKey TryGetPublicKey(uint64_t AID) const;
    // The registration of Address; all zero (and 0) when not registered.
    TAccountInfoV0 TryGetAccountInfo(const THash& Address) const;
    int64_t TryGetAccRegDate(const THash& Address) const;
    // AData extended by the accounts registered after its length, sorted by
    // RegDate.
    std::vector<TAccountInfo> TryGetAccounts(std::vector<TAccountInfo> AData) const;
    // Tokens in which the account (Base58 address) holds a non-zero balance.
    uint64_t TryGetAccTokensCount(const std::string& Address);
    // The balance in whole units; -1 for an unregistered address or token
    // (a symbol text over 5 bytes names none).
    double TryGetBalance(const THash& AHash, const std::string& ASymbol);
    // The balance as text; empty for an unregistered address or token (a
    // symbol text over 5 bytes names none).
    std::string TryGetBalanceString(const THash& AHash, const std::string& ASymbol);
    // The console lines of every held token (token 1 always) and of the
    // mining right; empty for an unregistered address.
    std::string TryGetBalanceAllString(const THash& AHash);
    // Totals received and sent by account AID in token TID, whole units.
    double TryGetReceivedAmountAllTime(uint64_t AID, uint64_t TID);
    double TryGetSentAmountAllTime(uint64_t AID, uint64_t TID);

    // ---- Tokens ----------------------------------------------------------------
    // 0 for a symbol not registered.
    uint64_t TryGetTokenID(const TSymbol& ASymbol) const;
    TSymbol TryGetTokenSymbol(uint64_t AID) const;
    uint64_t TryGetTokenDecimals(uint64_t AID);
    // The record of the token ASymbol; the genesis record for an unknown
    // symbol. Throws std::runtime_error when the block cannot be read.
    TTokensInfoV0 TryGetTokenInfo(const std::string& ASymbol);
    // Every token record, the genesis record included, sorted by UnixTime.
    std::vector<TTokensInfoV0> TryGetTokenInfoAll();
    // AData extended by the tokens registered after its length, sorted by
    // UnixTime.
    std::vector<TTokensInfoV0> TryGetTokensInfo(std::vector<TTokensInfoV0> AData);
    // The accounts (from 1) with a non-zero balance in the token, in
    // account-number order.
    std::vector<TAccountInfoV0> TryGetTokenOwners(const TSymbol& Symbol);
    // Transfers whose token has the symbol Symbol (all five bytes).
    uint64_t TryGetTokenTransCount(const TSymbol& Symbol);

    // ---- Mining right, reward runs, services and main blocks -----------------
    uint64_t TryGetCountQM() const;
    bool TryGetFunctionAboutOwningQM(uint64_t UID) const;
    bool TryCheckAccIDByMining(uint64_t AID) const;
    // The holders' addresses, ordered by their text ignoring letter case.
    std::vector<THash> TryGetMiningInfo() const;
    // Time of the last reward run; 0 when there is none.
    int64_t TryGetLastMined() const;
    // AData extended by the reward runs written after its length, sorted by
    // DateTime.
    std::vector<TMinedInfo> TryGetMinedInfo2(std::vector<TMinedInfo> AData) const;
    // AData extended by the version-0 main blocks after its largest
    // MainChainID (block 1 for none), sorted by MainChainID.
    std::vector<TMainInfo> TryGetMainInfo2(std::vector<TMainInfo> AData) const;
    // 0 for an unknown name (a text over 32 bytes names none) and when the
    // lookup fails.
    uint64_t TryGetServiceID(const std::string& AName) const;
    // Throws std::runtime_error when block ID cannot be read.
    TServiceInfoV0 TryGetServiceInfo(uint64_t ID) const;
    // Every result of service ID, in block order.
    std::vector<TServiceResultV0> TryGetServiceDataByID(uint64_t ID);
    // AData extended by the services registered after its length, sorted by
    // UnixTime.
    std::vector<TServiceInfoV0> TryGetServices(std::vector<TServiceInfoV0> AData) const;

    // ---- Main-chain state, service results, transfers ------------------------
    // The main chain's last block number, also kept as MainChainCnt.
    uint64_t MainChainCount();
    // CurrentHash of the main chain's last block. Throws std::runtime_error
    // when it cannot be read.
    THash GetMainLastblocHash();
    // Every version-0 result of service ID, in block order.
    std::vector<TServiceResultV0> GetServiceData(uint64_t ID);
    // Six texts per transfer from or to account AID in token ATID (0: every
    // token), in block order: sender's and receiver's addresses (Base58),
    // the amount in whole units ("-" before it when AID sent it), the
    // token's symbol (all five bytes), the block's UTC time
    // "dd.mm.yyyy hh:nn:ss" and the block's hash (Base58).
    std::vector<std::string> GetTransactionHistory(uint64_t AID, uint64_t ATID);
    // The transfer whose block has CurrentHash AHash (the last of several);
    // the all-zero item when there is none.
    TTransHistoryItem TryGetTransInfo(const THash& AHash);
    // Thirteen texts of the first transfer whose OwnerSign has the Base58
    // text AOwnerSign (empty: the zero signature): the signature, then name
    // and value of DateTimeUnix, DirectFrom, DirectTo, Amount (base units),
    // TokenID and Hash. Empty when there is none.
    std::vector<std::string> TryGetTransInfoByOwnerSign(const std::string& AOwnerSign);
    // The transfers from or to AccID whose block time lies in [UnixFrom,
    // UnixTo], in block order, received equal to sent.
    std::vector<TTransHistoryItem> TryGetTransactionHistoryItems(uint64_t AccID, int64_t UnixFrom, int64_t UnixTo);
    // The number of transfers of the account in the token (0: every token).
    uint64_t TryGetTransCount(uint64_t AccID, uint64_t TokenID);
    // AData extended by the transfer blocks after its length, sorted by
    // block_number.
    std::vector<TTransHistoryItem> TryGetTransactions(std::vector<TTransHistoryItem> AData);
    // The transfers in the token of that symbol (token 0 for an unknown
    // symbol), in block order.
    std::vector<TTransHistoryItem> TryGetAllTransactionsBySymbol(const TSymbol& Symbol);
    // Newest first, ASkip skipped and ATake listed, of those transfers.
    std::vector<TTransHistoryItem> TryGetTokenTransactionsPage(const TSymbol& Symbol, int64_t ASkip, int64_t ATake);
    // The page AQuery asks of the account's history, chosen from the query
    // index; nothing when the sides of the account's transfers cannot be
    // told by account number (see SidesByNumber).
    std::optional<TAccountHistoryPage> TryGetAccountHistoryPage(const TAccountHistoryQuery& AQuery);
    // The account's totals per token, in order of first transfer; nothing
    // when a transfer's block time lies outside [AFrom, ATo] or the sides
    // cannot be told by account number.
    std::optional<std::vector<TAccountTokenTotal>> TryGetAccountTokenTotals(uint64_t AccID, const THash& AAddress,
                                                                           int64_t AFrom, int64_t ATo);

    // Transaction intake (under FCSCacheTrx). A new transaction of kind
    // TypeChain is checked (its length, its signer's signature, its funds,
    // its uniqueness) and its block put into the caches of its chains; True
    // when it was taken. On the initial speaker (state Speaker, first
    // program word "init") the chains are approved at once and every block
    // written is registered in the main chain; ACountBlocks counts them.
    bool SetTrxCacheChain(TTypesChain TypeChain, TByteView ABytes, const TWallet& AWallet, uint64_t& ACountBlocks);
    // One transaction for SetTrxCacheChains: its kind, bytes and wallet,
    // and its answer (Taken) and ACountBlocks.
    struct TTrxRequest {
        TTypesChain Kind;
        TByteView Bytes;
        const TWallet* Wallet;
        bool Taken = false;
        uint64_t CountBlocks = 0;
        enum class TResult { Refused, Taken, Failed } Result = TResult::Refused;
    };
    // SetTrxCacheChain of each request in turn. On the initial speaker the
    // requests of every caller that arrive while an approval is running wait
    // and are then taken together, in arrival order, into one batch of each
    // chain put on the disk with one sync per chain: the blocks, numbers and
    // main blocks one by one would give, every answer given once its blocks
    // are on the disk. A request refused by its checks is refused alone; a
    // batch that cannot be put on the disk refuses every request of it.
    void SetTrxCacheChains(std::span<TTrxRequest> ARequests);
    // A token paid by a fee transfer: a 104-byte transfer then a 134-byte
    // token record, both checked before either is cached. AWallet is unused.
    bool CreateTokenWithCommisson(TByteView ABytes, const TWallet& AWallet);
    // Writes a version-1 main block naming block BlockID (BlockHash) of
    // chain TypeChain, signed as the orator AWallet; False when it was not
    // written. Takes no lock of the facade.
    bool RegisterInMainChain(TTypesChain TypeChain, uint64_t BlockID, const THash& BlockHash, const TWallet& AWallet);
    bool RegisterInMainChain(TTypesChain TypeChain, uint64_t BlockID, const THash& BlockHash, const TWallet& AWallet,
                             uint64_t AWitness);
    uint64_t SpeakerWitness(const TWallet& AWallet) const;
    // The pending transactions of nine chain caches (not main, not mined),
    // kept as CacheTrxCount; -1 (logged) on a failure.
    int32_t GetAllCacheTrxCount();

    // ---- Cache exchange and block batches -------------------------------------
    // Every pending transaction of ten chains (not main) packed into one
    // cache-exchange buffer, the caches emptied; empty when nothing is
    // pending, and on a failure, when every image goes back to its cache.
    TBytes GetAllCacheTrx();
    // Takes a cache-exchange buffer into the caches: the number of items
    // taken; 0 for an empty buffer; -1 (logged, nothing cached) when its
    // layout breaks anywhere. An item the intake would refuse (see
    // CacheItemRefusal) is dropped with a log line and not counted.
    int32_t SetAllCacheTrx(TByteView AData);
    // The orator's batch: every pending transaction approved into pairs
    // signed by APrivKeyID with APrivKey. ACount is the number of pairs, the
    // buffer empty when it is 0; -1 and empty after a failure.
    TBytes ApproveBlocksToBytes2(uint64_t APrivKeyID, const TPrivateKey& APrivKey, int32_t& ACount);
    // The batch of stored main blocks AIDIntervalBegin to AIDIntervalEnd;
    // empty when the end lies before the begin or past the last main block.
    TBytes GetBlocksIntervalToBytes(uint64_t AIDIntervalBegin, uint64_t AIDIntervalEnd);
    // Checks and writes a received batch; AError "-" when it answers True,
    // else the import's reason (empty when the buffer was refused whole).
    bool SetNewBlocks(TByteView buf, std::string& AError);

    // ---- Mining reward run -------------------------------------------------
    // True when a reward run is due (the schedule of IsMiningDue on MAINNET
    // and TESTNET once its start has passed, 168 hours on LABNET); False
    // without a configuration. Throws when the last mined block cannot be
    // read.
    bool NeedCalcMine();
    // Runs the reward under FCSWriteBlocks: reuses the blocks of a run made
    // less than 30 minutes ago (ACountBlocks: the images put back), or
    // computes a new run (ACountBlocks: the number of miners paid or not);
    // 0 when nobody holds the mining right, -1 (logged) when the run failed.
    void DoMining(const TWallet& AWallet, int32_t& ACountBlocks);
    // Builds and signs a run's reward transfers (each share paid only above
    // 100000 units) and its mined record, then caches them all and keeps
    // them for reuse; the initial speaker writes and registers them at once.
    // The number of blocks built, or -1 (logged, nothing cached) on failure.
    int32_t CalcMining(const TWallet& AWallet, uint64_t AValueActive, uint64_t AValuePassive,
                       const std::vector<uint64_t>& AIDActives, const std::vector<uint64_t>& AIDPassives);
    // The holders of the mining right, in block order.
    std::vector<uint64_t> GetQMs() const;

    // ---- Verification and dump of the stored chains ------------------------
    // Checks main blocks AFromID to AToID that carry a witness, each with the
    // block it records: numbers, and the witnesses' signatures (CheckBlock).
    // True when every one passed, for 0 to 0, and at a stop request; False at
    // the first failure (logged with both blocks' texts) and when none was
    // checked. Shows its progress on the console. When it stopped short of
    // AToID on a node that is its own default orator, main blocks 0 to the
    // one before the last checked are backed up into the working folder.
    bool CheckBlocks(uint64_t AFromID, uint64_t AToID);
    // The signature test of stored block ACountBlockInChain of its chain: a
    // version-1 main or transfer block by its witness's range statement,
    // any other version-0 block by APublicKey's signature of
    // SHA-256(previous block's hash + record). False, logged, on a mismatch
    // or a failure.
    bool CheckBlock(const TBaseBlock& ABlock, const TPublicKey& APublicKey, uint64_t ACountBlockInChain);
    // How many signature tests CheckBlocks has made (the blocks an import of
    // this run tested are taken from its records instead).
    uint64_t CheckBlocksSignatureTests() const { return FCheckBlocksTests.load(std::memory_order_relaxed); }
    // Every listed block of the chain of kind i (version 0, and 1 of main and
    // transfer blocks) as (key, value) texts: eight header pairs, then the
    // kind's. Empty for kinds 7, 9 and anything past 12. Throws when a block
    // cannot be read or a time has no text.
    std::vector<std::vector<std::pair<std::string, std::string>>> GetDataFromChain(int32_t i);

protected:
    std::atomic<bool> FTerminated{false};
    // Held while received batches are applied, batches exported or produced,
    // a cache-exchange buffer read, and during the mining reward run.
    std::recursive_mutex FCSWriteBlocks;
    TLinkChain FLinkChain;
    // The chains of FLinkChain, in the facade's order (transfers before tokens).
    TMainChain* MainChain;
    TAccountChain* AccountsChain;
    TMultiSignChain* MultiSignChain;
    TVotingResultChain* VotingResultChain;
    TCommissionChain* CommissionChain;
    TTransferChain* TransferChain;
    TTokensChain* TokensChain;
    TMiningChain* MiningChain;
    TServiceChain* ServiceChain;
    TServiceResultChain* ServiceResultChain;
    TMinedChain* MinedChain;
    std::atomic<uint64_t> FMainChainCnt{0};
    std::atomic<int32_t> FCacheTrxCount{0};
    // Held by every operation that adds to, packs or reads the pending caches.
    std::recursive_mutex FCSCacheTrx;
    TCalcMiningResultCache FCalcMiningResultCache;
    // What the queries look up instead of scanning a chain; caught up on read.
    TQueryIndex FQueryIndex;
    // What imports keep for later runs: the witnesses' parsed keys, and the
    // blocks whose signatures they tested, which CheckBlocks takes instead of
    // testing those blocks again.
    TAccountKeyCache FKeyCache;
    TVerifiedBlocks FVerified;
    std::atomic<uint64_t> FCheckBlocksTests{0};

private:
    // CheckBlock with a parsed key, the statements opened last and the
    // import's records.
    bool CheckSigned(const TBaseBlock& ABlock, const TParsedKey& APublicKey, uint64_t ACountBlockInChain,
                     TStatementMemo& AStatements);
    // How one intake ended: refused before anything was cached, taken, or
    // failed (cached images may remain; on the initial speaker nothing of it
    // was written).
    using TIntakeResult = TTrxRequest::TResult;
    // The requests of one caller waiting for a group of the initial speaker.
    struct TGroupEntry {
        std::span<TTrxRequest> Requests;
        bool Done = false;  // under FGroupLock
    };
    // Takes every request of the group into one batch and commits it.
    void RunSpeakerGroup(const std::vector<TGroupEntry*>& AGroup) noexcept;
    std::mutex FGroupLock;
    std::condition_variable FGroupDone;
    std::vector<TGroupEntry*> FGroupQueue;  // under FGroupLock
    bool FGroupRunning = false;             // under FGroupLock
    // The checks and caching of one transaction under FCSCacheTrx; with
    // ABatch (the initial speaker, FCSWriteBlocks held) its approval into it.
    TIntakeResult TakeTrx(TTypesChain TypeChain, TByteView ABytes, const TWallet& AWallet, TSpeakerBatch* ABatch,
                          uint64_t& ACountBlocks);
    // The initial speaker's approval of what an intake of TypeChain cached,
    // put on the disk; the number of blocks written and registered. Throws
    // on a failure, with nothing of it kept.
    uint64_t ApproveAtOnce(TTypesChain TypeChain, const TWallet& AWallet);
    // The same approval into ABatch, which the caller commits or drops.
    // AOwnWritten is cleared when the last image the intake cached into a
    // chain approved was not written. The first one after the chains opened
    // first names the chain blocks that no main block names.
    uint64_t ApproveInBatch(TTypesChain TypeChain, const TWallet& AWallet, TSpeakerBatch& ABatch, bool& AOwnWritten);
    // A main block naming the block into the open batch of the main chain.
    bool RegisterInBatch(TTypesChain TypeChain, uint64_t BlockID, const THash& BlockHash, const TWallet& AWallet,
                         uint64_t AWitness);
    void NameUnnamedBlocks(const TWallet& AWallet, uint64_t AWitness);
    // Takes the image added last out of the chain's cache.
    static void DropLastPending(TBaseChain& AChain);
    // Whether AWallet's key signs (checked once per wallet; under FCSCacheTrx).
    bool SpeakerKeySigns(const TWallet& AWallet);
    bool FSignerChecked = false;
    bool FSignerSigns = false;
    TDigest FSignerKeys{};  // SHA-256 of the checked wallet's key pair
    // Whether the chain blocks no main block names were looked for (under
    // FCSWriteBlocks).
    bool FUnnamedChecked = false;
    // The item of transfer block n (header and record given).
    TTransHistoryItem DescribeTransfer(uint64_t n, const THeader& AHeader, const TTransferInfoV0& AInfo);
    // True when, for every transfer of account AccID (whose largest other
    // account number is AMaxOther), "a side's address is AAddress" is the
    // same as "that side is AccID".
    bool SidesByNumber(uint64_t AccID, const THash& AAddress, uint64_t AMaxOther) const;
    // Whether an image of the last reward run (a reward transfer, found by
    // its owner signature, or the mined block) is written to its chain.
    bool RewardBlockWritten(TByteView AImage);
    bool TransferWithOwnerSign(const TSignedHash& AOwnerSign);
};
