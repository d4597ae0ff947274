// The signed transaction records the node builds for its open wallet, the
// pass-throughs to single chain lookups and the moving aside of corrupted
// chain folders.
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "AppCore/Logs.h"
#include "AppCore/Paths.h"
#include "chain/AccountChain.h"
#include "chain/ServiceChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferBlock.h"
#include "chain/TransferChain.h"
#include "facade/Amounts.h"
#include "facade/BlockChainInquiries.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "wallet/WalletCore.h"
#include "wallet/WalletTypes.h"

namespace {

// An unsigned 64-bit decimal number: digits only, no sign, no overflow.
uint64_t ParseUInt64(const std::string& AText) {
    // Without this test an empty text would skip the loop and come back as 0.
    if (AText.empty()) throw std::invalid_argument("'' is not a valid unsigned 64-bit number");
    uint64_t v = 0;
    for (char c : AText) {
        // The limit is tested before the digit is added, because unsigned arithmetic would wrap
        // silently. With v at 1844674407370955161 a '5' still passes and gives
        // 18446744073709551615, the largest value; for a '6' the quotient drops to
        // 1844674407370955160, v is greater and the text is refused.
        if (c < '0' || c > '9' || v > (UINT64_MAX - static_cast<uint64_t>(c - '0')) / 10)
            throw std::invalid_argument("'" + EscapeForLog(AText) + "' is not a valid unsigned 64-bit number");
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

// Signs the record with the wallet; throws when it could not be signed.
template <class TTrx>
void SignOrThrow(TTrx& ATrx, const TWallet& AWallet) {
    ATrx.SignTrx(AWallet);
    if (ATrx.OwnerSign.IsEmpty()) throw std::runtime_error("the record could not be signed with the wallet's key");
}

// What ABuild gives; a failure is logged under AWhere and gives an empty
// result.
template <class F>
auto BuiltOrEmpty(const char* AWhere, F&& ABuild) -> decltype(ABuild()) {
    try {
        return ABuild();
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(AWhere, std::string("ERROR: ") + e.what());
        return {};
    }
}

}  // namespace

TBytes TBlockChainInquiries::CreateTrxNewWallet(const TWallet& Wallet) {
    return BuiltOrEmpty("TBlockChainInquiries.CreateTrxNewWallet", [&] {
        TAccountTrxV0 trx;
        trx.AccountInfo.PublicKey = Wallet.PubKey;
        trx.AccountInfo.Address = Wallet.GetAddress();
        SignOrThrow(trx, Wallet);
        return trx.ToBytes();
    });
}

TBytes TBlockChainInquiries::CreateTrxNewToken(const std::string& ASymbol, const std::string& AName,
                                               const std::string& ADecimals, const std::string& AVolume,
                                               TToken AToken, const TWallet& AWallet) {
    // The owner is the account number held in WalletID at the time of the call; AWallet supplies
    // only the signing key.
    return CreateTrxNewToken(ASymbol, AName, ADecimals, AVolume, AToken, AWallet, WalletID);
}

TBytes TBlockChainInquiries::CreateTrxNewToken(const std::string& ASymbol, const std::string& AName,
                                               const std::string& ADecimals, const std::string& AVolume,
                                               TToken AToken, const TWallet& AWallet, uint64_t AOwner) {
    return BuiltOrEmpty("TBlockChainInquiries.CreateTrxNewToken", [&]() -> TBytes {
        const uint64_t decimals = ParseUInt64(ADecimals);
        if (decimals > 8) return {};
        const uint64_t volume = ParseUInt64(AVolume + std::string(static_cast<size_t>(decimals), '0'));
        if (ASymbol.empty() || AName.empty() || TokensChain->GetIDToken(TSymbol::FromString(ASymbol)) != 0 ||
            AName.front() == '_' || AName.back() == '_')
            return {};
        TTokensTrxV0 trx;
        trx.TokensInfo.Owner = AOwner;
        trx.TokensInfo.Name = TName::FromString(AName);
        trx.TokensInfo.Symbol = TSymbol::FromString(ASymbol);
        trx.TokensInfo.Decimals = decimals;
        trx.TokensInfo.Volume = volume;
        trx.TokensInfo.TokenType = AToken;
        trx.TokensInfo.UnixTime = platform::UnixSecondsNow();
        SignOrThrow(trx, AWallet);
        return trx.ToBytes();
    });
}

TBytes TBlockChainInquiries::CreateTrxNewTransfer(std::string& OwnerSign, const std::string& ASymbol, uint64_t AIDTo,
                                                  uint64_t AAmount, const TWallet& AWallet, bool IsForce) {
    return BuiltOrEmpty("TBlockChainInquiries.CreateTrxNewTransfer", [&]() -> TBytes {
        if (!IsForce && (AAmount == 0 || AIDTo == UINT64_MAX)) return {};
        TTransferTrxV0 trx;
        trx.TransferInfo.DateTimeUnix = platform::UnixSecondsNow();
        trx.TransferInfo.DirectFrom = AccountsChain->GetID(AWallet.GetAddress());
        trx.TransferInfo.DirectTo = AIDTo;
        trx.TransferInfo.Amount = AAmount;
        trx.TransferInfo.TokenID = TryGetTokenID(TSymbol::FromString(ASymbol));
        SignOrThrow(trx, AWallet);
        OwnerSign = trx.OwnerSign.ToString();
        return trx.ToBytes();
    });
}

TBytes TBlockChainInquiries::CreateNewService(const std::string& AName, const TWallet& AWallet) {
    return CreateNewService(AName, AWallet, WalletID);
}

TBytes TBlockChainInquiries::CreateNewService(const std::string& AName, const TWallet& AWallet, uint64_t AOwner) {
    if (AName.empty() || ServiceChain->GetIDService(AName) != 0) return {};
    return BuiltOrEmpty("TBlockChainInquiries.CreateNewService", [&] {
        TServiceV0 trx;
        trx.ServiceInfo.Owner = AOwner;
        trx.ServiceInfo.Name = TName::FromString(AName);
        trx.ServiceInfo.UnixTime = platform::UnixSecondsNow();
        SignOrThrow(trx, AWallet);
        return trx.ToBytes();
    });
}

TServiceResultV0 TBlockChainInquiries::SetServiceData(uint64_t ID, const TSRData& Data, const TWallet& AWallet) {
    if (ServiceChain->GetServiceName(ID).IsEmpty()) return {};
    return BuiltOrEmpty("TBlockChainInquiries.SetServiceData", [&] {
        TServiceResultV0 trx;
        trx.ServiceResultInfo.ID = ID;
        trx.ServiceResultInfo.Data = Data;
        trx.ServiceResultInfo.UnixTime = platform::UnixSecondsNow();
        SignOrThrow(trx, AWallet);
        return trx;
    });
}

// Works through the block folder first and the index folder second, and throws at the first
// failure. A folder already renamed by then stays moved aside.
void TBlockChainInquiries::DoCorruptedBC() {
    namespace fs = std::filesystem;
    // The local shared pointer keeps this set of paths alive and unchanged for the whole run, even
    // if Paths is replaced meanwhile.
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    if (!paths) throw std::runtime_error("TBlockChainInquiries.DoCorruptedBC: no data folders");
    // Taken once before the loop, so both folders carry the same time in their new names.
    const std::string stamp = platform::FormatDateTime(platform::NowLocal(), "yyyymmdd_hhnnss");
    for (const std::string& folder : {paths->GetPathBlockChain(), paths->GetPathFastIndex()}) {
        std::error_code ec;
        if (folder.empty() || !fs::exists(folder, ec)) continue;  // nothing to move aside
        const fs::path from = fs::path(folder).lexically_normal();
        // A path with a trailing separator has an empty file name. For "data/chain/" the parent
        // path "data/chain" is used; otherwise the suffix would be appended after the separator
        // and name an entry inside the folder being moved.
        const fs::path source = from.has_filename() ? from : from.parent_path();
        const std::string base = source.string() + ".corrupted-" + stamp;
        // A folder moved aside within the same second keeps its place: the
        // next free "-n" name is taken. The rename itself never replaces.
        std::string target = base;
        // The names tried run from the plain base over "-1" to "-99". If even "-99" is taken the
        // loop still ends with it as the target, and the rename then fails and throws.
        for (int n = 1; fs::exists(target, ec) && n < 100; ++n) target = base + "-" + std::to_string(n);
        std::string error;
        if (!platform::RenameNoReplace(source.string(), target, &error))
            throw std::runtime_error("TBlockChainInquiries.DoCorruptedBC: " + error);
        // A rename changes the entries of the parent folder, so it is the parent that is flushed
        // to make the new name survive a crash.
        if (!platform::SyncFolder(source.parent_path().string(), &error))
            throw std::runtime_error("TBlockChainInquiries.DoCorruptedBC: " + error);
    }
}

bool TBlockChainInquiries::TryCheckIfTokenExists(const TSymbol& Symbol) const {
    return TokensChain->GetIDToken(Symbol) != 0;
}

THash TBlockChainInquiries::TryGetAccountAddress(uint64_t AccID) const { return AccountsChain->GetName(AccID); }

TBytes TBlockChainInquiries::GetBalances(uint64_t AAccountID) const { return TransferChain->GetBalances(AAccountID); }

uint64_t TBlockChainInquiries::GetAmountFromVolume(double Volume, uint64_t Decimals) {
    return AmountFromVolume(Volume, Decimals);
}
