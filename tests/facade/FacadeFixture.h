// The chains of a fresh TESTNET work folder with helpers that write blocks
// into them as an approved batch would: each block hashed over the chain's
// last one, written and flushed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "AppCore/CryptoCore/Sha256.h"
#include "chain/AccountChain.h"
#include "chain/BlockChainCore.h"
#include "chain/ChainFixture.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "platform/Clock.h"

// The clock is declared before core, so the chains are opened and closed while it is in place.
struct FacadeFixture : ChainFixture {
    // Block times: each block written gets the clock's time, one minute apart.
    platform::ManualClock clock{1700000000000};
    std::unique_ptr<TBlockChainCore> core = std::make_unique<TBlockChainCore>();
    // A copy of the core's set of chains, so it has to be taken again whenever core is replaced,
    // as Reopen does.
    TLinkChain link = core->LinkChain();
    TBlockChainInquiries& facade() { return core->Inquiries(); }

    // Closes the chains and opens them again over the same folders.
    void Reopen() {
        // Closed first on purpose: a plain assignment would build the new core while the old one
        // still had the same files open. It also works when a test has already reset core to edit
        // a file.
        core.reset();
        core = std::make_unique<TBlockChainCore>();
        link = core->LinkChain();
    }

    void Write(TBaseChain& AChain, TBaseBlock& ABlock) {
        // The block is hashed but not signed, which is enough for reading it back. The last hash
        // and number have to be taken before the write, as the block itself is the last one
        // afterwards.
        ABlock.HashBlock(1, AChain.GetLastBlockHash(), AChain.GetLastBlockID());
        ASSERT_TRUE(AChain.WriteApprovedBlock(ABlock));
        ASSERT_TRUE(AChain.Flush());
        // Moved on after the write, so a helper that fills a record from the clock just before
        // calling Write gets the same time as the block's header. The first block is at 1700000000
        // seconds, the next at 1700000060.
        clock.Advance(60000);
    }

    // The same number gives the same address in every run. Only its low byte counts, so 256 would
    // give the address of 0.
    static THash AddressOf(int i) { return Sha256Hash(TBytes{static_cast<uint8_t>(i), 0x5a}); }

    // Registers an account under AAddress with a key of one repeated byte.
    uint64_t Account(const THash& AAddress, uint8_t AKeyByte = 7) {
        TAccountTrxV0 t;
        // Accounts written with the default byte share one key and differ by address alone; a test
        // that looks accounts up by key must pass its own byte.
        t.AccountInfo.PublicKey.data.fill(AKeyByte);
        t.AccountInfo.Address = AAddress;
        TAccountBlockV0 b(t, THash{});
        Write(*link.AccountsChain, b);
        // This and the other returned numbers are read back from the chain. If an assertion in
        // Write fails, the helper still runs on and returns the number of the block before.
        return link.AccountsChain->GetLastBlockID();
    }
    uint64_t Token(const std::string& ASymbol, uint64_t ADecimals, int64_t AUnixTime = 0) {
        TTokensTrxV0 t;
        t.TokensInfo.Owner = 1;
        t.TokensInfo.Name = TName::FromString(ASymbol + " token");
        t.TokensInfo.Symbol = TSymbol::FromString(ASymbol);
        t.TokensInfo.Decimals = ADecimals;
        // Counted in the smallest unit, so ADecimals decides how it is shown: with 2 decimals,
        // 1000 stands for 10.
        t.TokensInfo.Volume = 1000;
        t.TokensInfo.TokenType = TToken::Token;
        // Zero means the clock's time, so a token dated at second 0 cannot be made through this
        // helper.
        t.TokensInfo.UnixTime = AUnixTime ? AUnixTime : platform::UnixSecondsNow();
        TTokensBlockV0 b(t, THash{});
        Write(*link.TokensChain, b);
        return link.TokensChain->GetLastBlockID();
    }
    uint64_t Transfer(uint64_t AFrom, uint64_t ATo, uint64_t AToken, uint64_t AAmount, uint8_t AVersion = 0) {
        TTransferTrxV0 t;
        // Read before the write moves the clock, so the transfer's own time equals its block's.
        t.TransferInfo.DateTimeUnix = platform::UnixSecondsNow();
        t.TransferInfo.DirectFrom = AFrom;
        t.TransferInfo.DirectTo = ATo;
        t.TransferInfo.Amount = AAmount;
        t.TransferInfo.TokenID = AToken;
        return WriteTransfer(t, AVersion);
    }
    // The transfer as a block of AVersion (0 or 1); its number.
    uint64_t WriteTransfer(const TTransferTrxV0& t, uint8_t AVersion) {
        // The two versions are different block types around the same record. Any value other than
        // 1 gives a version-0 block.
        if (AVersion == 1) {
            TTransferBlockV1 b(t, THash{});
            Write(*link.TransfersChain, b);
        } else {
            TTransferBlockV0 b(t, THash{});
            Write(*link.TransfersChain, b);
        }
        return link.TransfersChain->GetLastBlockID();
    }
    uint64_t Service(const std::string& AName, uint64_t AOwner = 1) {
        TServiceV0 t;
        t.ServiceInfo.Owner = AOwner;
        t.ServiceInfo.Name = TName::FromString(AName);
        t.ServiceInfo.UnixTime = platform::UnixSecondsNow();
        TServiceBlockV0 b(t, THash{});
        Write(*link.ServiceChain, b);
        return link.ServiceChain->GetLastBlockID();
    }
    uint64_t ServiceResult(uint64_t AService, uint8_t AByte) {
        TServiceResultV0 t;
        t.ServiceResultInfo.ID = AService;
        // The whole field is one repeated byte, so a test can work out the expected text from
        // AByte alone.
        t.ServiceResultInfo.Data.fill(AByte);
        t.ServiceResultInfo.UnixTime = platform::UnixSecondsNow();
        TServiceResultBlockV0 b(t, THash{});
        Write(*link.ServiceResultChain, b);
        return link.ServiceResultChain->GetLastBlockID();
    }
    void MiningRight(uint64_t AOwner) {
        TMiningTrxV0 t;
        t.MiningInfo.OwnerID = AOwner;
        TMiningBlockV0 b(t, THash{});
        Write(*link.MiningChain, b);
    }
    void Mined(uint64_t AWitness, uint64_t AFromBlock, int64_t ADateTime) {
        TMinedTrxV0 t;
        t.MinedInfo.IDWitness = AWitness;
        t.MinedInfo.FromBlock = AFromBlock;
        t.MinedInfo.DateTime = ADateTime;
        TMinedBlockV0 b(t, THash{});
        Write(*link.MinedChain, b);
    }
    // AKind is a plain byte, and no chain is asked whether block ANumber exists. A main block can
    // therefore name a kind without a chain or a block that was not written.
    uint64_t Main(uint8_t AKind, int32_t ANumber, uint8_t AVersion = 0) {
        TMainTrxV0 t;
        t.MainInfo.IDChain = AKind;
        t.MainInfo.IDBlock = ANumber;
        // A marker, not the hash of a real block: it repeats the low byte of ANumber, so 1 and 257
        // get the same one.
        t.MainInfo.HashBlock.data.fill(static_cast<uint8_t>(ANumber));
        if (AVersion == 1) {
            TMainBlockV1 b(t, THash{});
            Write(*link.MainChain, b);
        } else {
            TMainBlockV0 b(t, THash{});
            Write(*link.MainChain, b);
        }
        return link.MainChain->GetLastBlockID();
    }
};
