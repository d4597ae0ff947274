// Wallet and transaction actions of the data source. Each goes to the web
// command set, which reads the caller's wallet into a slot of its own: the
// node's open wallet and WalletID are never touched. Each command's answer
// belongs to that call alone; a command left unanswered is refused.
#include <algorithm>

#include "AppCore/AmountText.h"
#include "wallet/WalletCore.h"
#include "webserver/SourceData.h"
#include "webserver/JsonAnswer.h"
#include "webserver/SourceGuard.h"
#include "webserver/Utf8Text.h"

namespace {

// The fallback text for a command that failed or went unanswered without giving a reason of its
// own.
constexpr const char* kNotCompleted = "Sorry, your transaction was not completed, please try again later";
constexpr const char* kBadWallet = "bad address or password";
constexpr const char* kCantCreate = "Can't create wallet. Try restart node.";
constexpr const char* kIncorrectWords = "incorrect words";

// A missing answer, an empty one and a first item other than "OK" all count as failure, so callers
// need no separate test for a silent handler.
bool IsOK(const std::optional<TStrings>& a) { return a && !a->empty() && a->front() == "OK"; }
// The item after the status: a result on success, a reason on failure. It is empty when missing,
// so callers test for empty text instead of a size.
std::string Second(const std::optional<TStrings>& a) { return a && a->size() > 1 ? (*a)[1] : std::string(); }

// The words as one text: each preceded by a blank, trimmed, upper-cased.
std::string JoinWords(const TStrings& Keys) {
    // {"ab", "cd"} becomes " ab cd" and then "AB CD". Restoring and checking both build their text
    // here, so the same words reach both in the same form.
    std::string words;
    for (const std::string& k : Keys) words += " " + k;
    return UpperAscii(TrimText(words));
}

std::optional<TSymbol> SymbolOf(const std::string& text) {
    // Tested before FromString, so an overlong text yields no symbol and the callers refuse it.
    if (text.size() > TSymbol::Size) return std::nullopt;
    return TSymbol::FromString(text);
}

}  // namespace

// Needs two commands: 0 creates the wallet and 6 fetches its words with the same password. The
// answer succeeds only when both deliver; otherwise it carries an error and neither address nor
// words.
TJsonAnswer TBlockChainSource::GenNewCrypto(const std::string& Password) {
    return GuardedAnswer("GenNewCrypto", [&](TJsonAnswer& a) {
        const auto created = WebCall(0, {Password});
        std::string address, words, reason = kCantCreate;
        bool ok = false;
        // A non-empty second item is the refusal text and is looked at first: {"", "reason"} ends
        // here, while {"address"} or {"address", ""} goes on to the next branch.
        if (created && created->size() >= 2 && !(*created)[1].empty()) {
            reason = (*created)[1];
        } else if (created && !created->empty() && !created->front().empty()) {
            address = created->front();
            // The new wallet's words, asked for with its password.
            const auto w = WebCall(6, {Password});
            // Blank words count as no words, so ok stays false and reason keeps kCantCreate.
            if (w && !w->empty() && !TrimText(w->front()).empty()) {
                words = TrimText(w->front());
                ok = true;
            }
        }
        a["success"] = ok;
        if (ok) {
            a["address"] = address;
            a["words"] = words;
        } else {
            a["error"] = reason;
        }
    });
}

// The checks run from wallet to funds, and the first that fails writes the answer. OpenSlot has to
// succeed before command 4 is sent: that command gets neither address nor password and works on
// the wallet in the slot. The unnamed last argument, the fee, is not used.
TJsonAnswer TBlockChainSource::GenNewTransaction(const std::string& FAddress, const std::string& FPass,
                                                 const std::string& FTo, const std::string& FToken,
                                                 const std::string& FAmount, double) {
    return GuardedAnswer("GenNewTransaction", [&](TJsonAnswer& a) {
        // Returns void, so "return refuse(...)" fills the three members and also leaves the
        // enclosing lambda.
        const auto refuse = [&a](const char* item, const char* error) {
            a["success"] = false;
            a["item"] = item;
            a["error"] = error;
        };
        if (!OpenSlot(FAddress, FPass)) return refuse("password", kBadWallet);
        if (!FQueries.CheckAddress(THash::FromString(FTo))) return refuse("to", "address is not exists");
        const auto symbol = SymbolOf(FToken);
        if (!symbol || !FQueries.TryCheckIfTokenExists(*symbol)) return refuse("token", "token is not exists");
        if (FAddress == FTo) return refuse("to", "unable to send to current wallet");
        const uint64_t token = FQueries.TryGetTokenID(*symbol);
        const uint64_t account = FQueries.TryGetAccountID(THash::FromString(FAddress));
        // The amount is read with the token's own decimals so that it can be compared with the
        // balance in raw units: with 2 decimals, 1.5 tokens are 150 units. An unreadable amount
        // gets the same refusal as one above the balance.
        const auto amount = ReadAmount(FAmount, static_cast<unsigned>(FQueries.TryGetTokenDecimals(token)));
        if (!amount || *amount > RawBalance(account, token)) return refuse("amount", "not enough funds");

        // The web form writes the decimal separator as ",".
        std::string amountText = FAmount;
        std::replace(amountText.begin(), amountText.end(), '.', ',');
        const auto sent = WebCall(4, {TrimText(FToken), FTo, amountText});
        const bool ok = IsOK(sent);
        a["success"] = ok;
        // On success the second item is the owner sign, the value CheckTransaction looks a
        // transfer up by; on failure the same position holds the reason.
        if (ok) {
            a["owner_sign"] = Second(sent);
        } else {
            const std::string reason = Second(sent);
            a["error"] = reason.empty() ? std::string(kNotCompleted) : reason;
        }
    });
}

// An empty reason is what lets the work go on: the checks fill it, and command 11 is sent only
// while it is still empty.
TJsonAnswer TBlockChainSource::GenNewToken(const std::string& FAddress, const std::string& FPass,
                                           const std::string& FName, const std::string& FSymbol, uint64_t FEmission,
                                           uint64_t FCapacity) {
    return GuardedAnswer("GenNewToken", [&](TJsonAnswer& a) {
        std::string reason;
        const auto symbol = SymbolOf(FSymbol);
        if (!OpenSlot(FAddress, FPass)) {
            a["item"] = "address";
            reason = kBadWallet;
        } else if (!symbol || FQueries.TryCheckIfTokenExists(*symbol)) {
            // A symbol longer than a symbol's five bytes could never be issued.
            a["item"] = "symbol";
            reason = "this token already exists";
        } else {
            const uint64_t coin = FQueries.TryGetTokenID(TSymbol::FromString("TVRC"));
            const uint64_t account = FQueries.TryGetAccountID(THash::FromString(FAddress));
            // The account must hold at least one whole coin, compared in raw units; for a coin
            // with 2 decimals that would be 100 units.
            if (RawBalance(account, coin) < OneUnit(coin)) {
                a["item"] = "balance";
                reason = "not enough TVRC";
            }
        }
        bool ok = false;
        if (reason.empty()) {
            // The command takes symbol before name and capacity before emission, the reverse of
            // this method's own argument order.
            const auto made = WebCall(11, {TrimText(FSymbol), TrimText(FName), UInt64Text(FCapacity), UInt64Text(FEmission)});
            ok = IsOK(made);
            if (!ok) reason = made && !Second(made).empty() ? Second(made) : std::string(kNotCompleted);
        }
        a["success"] = ok;
        if (ok) {
            a["name"] = FName;
            a["symbol"] = FSymbol;
            a["emission"] = JsonFromUInt64(FEmission);
            a["capacity"] = JsonFromUInt64(FCapacity);
        } else {
            a["error"] = reason;
        }
    });
}

// Commands 12 and 9 take no arguments, so both depend on the wallet that OpenSlot has just read.
// Command 12 supplies the address whose account is checked, and 9 makes the purchase.
TJsonAnswer TBlockChainSource::BuyQM(const std::string& FAddress, const std::string& FPass) {
    return GuardedAnswer("BuyQM", [&](TJsonAnswer& a) {
        std::string reason;
        if (!OpenSlot(FAddress, FPass)) {
            // `mine` is declared in the condition and stays in scope in the final else, where its
            // first item is used as the address.
            reason = kBadWallet;
        } else if (const auto mine = WebCall(12, {}); !mine || mine->empty() || mine->front().empty()) {
            reason = kNotCompleted;
        } else {
            // The price is 10000 coins.
            const THash address = THash::FromString(mine->front());
            const uint64_t account = FQueries.TryGetAccountID(address);
            const uint64_t coin = FQueries.TryGetTokenID(TSymbol::FromString("TVRC"));
            const uint64_t unit = OneUnit(coin);
            // Whole coins are compared: the division drops the fraction, so 9999.5 coins count as
            // 9999 and are refused. OneUnit returns at least 1, so the divisor is not zero.
            if (RawBalance(account, coin) / unit < 10000) {
                a["item"] = "balance";
                reason = "not enough TVRC";
            }
            // Also runs after a failed balance check; for an owner this reason then replaces that
            // one.
            if (FQueries.TryGetFunctionAboutOwningQM(account)) reason = "you are already owner of QM";
        }
        // The && keeps command 9 from being sent once a check has failed.
        if (reason.empty() && !IsOK(WebCall(9, {}))) reason = kNotCompleted;
        Succeeds(a, reason.empty(), reason);
    });
}

TJsonAnswer TBlockChainSource::OpenWallet(const std::string& Address, const std::string& Pass) {
    return GuardedAnswer("OpenWallet", [&](TJsonAnswer& a) {
        Succeeds(a, OpenSlot(Address, Pass), kBadWallet);
    });
}

// The words must give an address and that address must be known to the chain before command 7
// stores the wallet under Pass.
TJsonAnswer TBlockChainSource::RestoreCryptoContainerKeys(const TStrings& Keys, const std::string& Pass) {
    return GuardedAnswer("RestoreCryptoContainerKeys", [&](TJsonAnswer& a) {
        const std::string words = JoinWords(Keys);
        // The address the words give, found before anything is stored.
        const std::string address = WC ? WC->CheckWords(words) : std::string();
        if (address.empty()) {
            a["error"] = kIncorrectWords;
            return;
        }
        if (!FQueries.CheckAddress(THash::FromString(address))) {
            a["success"] = false;
            a["error"] = "address does not exists";
            return;
        }
        if (!IsOK(WebCall(7, {words, Pass}))) {
            a["error"] = kIncorrectWords;
            return;
        }
        a["success"] = true;
        a["address"] = address;
    });
}

TJsonAnswer TBlockChainSource::CheckCryptoContainerKeys(const TStrings& Keys) {
    return GuardedAnswer("CheckCryptoContainerKeys", [&](TJsonAnswer& a) {
        const auto checked = WebCall(13, {JoinWords(Keys), ""});
        // "OK" without an address counts as failure, because a true result is answered together
        // with the address.
        const bool ok = IsOK(checked) && !Second(checked).empty();
        a["result"] = ok;
        if (ok)
            a["address"] = Second(checked);
        else
            a["error"] = kIncorrectWords;
    });
}

TJsonAnswer TBlockChainSource::RegNewService(const std::string& FAddress, const std::string& FPass,
                                             const std::string& Name) {
    return GuardedAnswer("RegNewService", [&](TJsonAnswer& a) {
        std::string reason;
        if (!OpenSlot(FAddress, FPass))
            reason = kBadWallet;
        else if (!IsOK(WebCall(14, {"nameservice", Name})))
            reason = "service with the specified name already exists";
        a["result"] = reason.empty();
        if (!reason.empty()) a["error"] = reason;
    });
}

TJsonAnswer TBlockChainSource::SetServiceData(const std::string& FAddress, const std::string& FPass,
                                              const std::string& Name, const TSRData& FData) {
    return GuardedAnswer("SetServiceData", [&](TJsonAnswer& a) {
        std::string reason;
        // An overlong name is not looked up and takes id 0, the value that stands for no service.
        const uint64_t id = Name.size() <= TName::Size ? FQueries.TryGetServiceID(Name) : 0;
        // The wallet is judged before the id, so a wrong password is what gets reported when the
        // name is unknown too.
        if (!OpenSlot(FAddress, FPass)) {
            reason = kBadWallet;
        } else if (id == 0) {
            reason = "the service with the specified name does not exist";
        } else {
            // The length is passed explicitly, so a zero byte in the data does not end the text
            // early.
            const std::string data = ValidUtf8(std::string(reinterpret_cast<const char*>(FData.data()), FData.size()));
            const auto set = WebCall(15, {UInt64Text(id), data});
            if (!IsOK(set)) reason = set && !Second(set).empty() ? Second(set) : std::string(kNotCompleted);
        }
        a["result"] = reason.empty();
        if (!reason.empty()) a["error"] = reason;
    });
}
