// The balance rows of the GUI and web sets: symbol, amount text, decimals.
#include "AppCore/Controller/HandlerCommands.h"
#include "facade/BlockChainInquiries.h"

namespace {

// The raw amount with the separator before its last `decimals` digits and
// without trailing fraction zeros: exact for every 64-bit amount.
std::string AmountText(uint64_t raw, uint64_t decimals) {
    std::string text = std::to_string(raw);
    if (decimals == 0) return text;
    // The C locale's separator until the configuration sets it.
    const std::string sep = DecimalSeparatorText.empty() ? std::string(".") : DecimalSeparatorText;
    const size_t d = static_cast<size_t>(decimals);
    if (text.size() < d) text.insert(0, d - text.size(), '0');
    text.insert(text.size() - d, sep);
    if (text.compare(0, sep.size(), sep) == 0) text.insert(0, "0");
    while (text.back() == '0') text.pop_back();
    if (text.size() >= sep.size() && text.compare(text.size() - sep.size(), sep.size(), sep) == 0)
        text.erase(text.size() - sep.size());
    return text;
}

}  // namespace

TStrings THandlerCommands::FormatBalances(TByteView ABalances) {
    TStrings rows;
    bool coin = false;
    ByteReader r(ABalances);
    while (r.Remaining() >= 16) {
        uint64_t id = 0, raw = 0;
        r.Get(id);
        r.Get(raw);
        const uint64_t decimals = Facade().TryGetTokenDecimals(id);
        rows.insert(rows.end(), {Facade().TryGetTokenSymbol(id).ToString(), AmountText(raw, decimals),
                                 std::to_string(decimals)});
        if (id == 1) coin = true;
    }
    if (!coin) rows.insert(rows.begin(), {"TVRC", "0", "8"});
    return rows;
}
