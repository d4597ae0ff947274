// The addresses of the stored wallets, in the order of the "Wallets" file,
// shared by the wallet core (which reads it) and the wallet file handler
// (which alone changes it, always to match the file it has just written).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "AppCore/Types.h"

class TWalletList {
public:
    // Replaces every entry.
    void Assign(TStrings Items);
    // A copy of the entries in order.
    TStrings Items() const;
    // Every entry followed by CR LF; "" when there is none.
    std::string Text() const;
    // The same text of any entries.
    static std::string TextOf(const TStrings& Items);
    // True when an entry equals the name, ignoring letter case.
    bool Contains(std::string_view Name) const;

private:
    // Guards both fields; held only to copy or swap them, never during I/O.
    mutable std::mutex cs;
    TStrings items_;
    // The entries lower-cased.
    std::unordered_set<std::string> folded_;
};
