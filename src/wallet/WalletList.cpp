/*
 * Keeps the wallet addresses twice under one mutex: in file order for listing, and lower-cased in
 * a set for lookup. Assign replaces both together, so a reader sees them match.
 */
#include "wallet/WalletList.h"

namespace {

// Folds A to Z only, independent of the locale.
std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

void TWalletList::Assign(TStrings Items) {
    std::unordered_set<std::string> folded;
    for (const std::string& item : Items) folded.insert(Folded(item));
    std::lock_guard lock(cs);
    // The set is built before locking, and the old contents are freed after the lock is released.
    items_.swap(Items);
    folded_.swap(folded);
}

TStrings TWalletList::Items() const {
    std::lock_guard lock(cs);
    return items_;
}

std::string TWalletList::Text() const {
    std::lock_guard lock(cs);
    return TextOf(items_);
}

std::string TWalletList::TextOf(const TStrings& Items) {
    std::string out;
    for (const std::string& item : Items) {
        out += item;
        out += "\r\n";
    }
    return out;
}

bool TWalletList::Contains(std::string_view Name) const {
    const std::string key = Folded(Name);
    std::lock_guard lock(cs);
    return folded_.contains(key);
}
