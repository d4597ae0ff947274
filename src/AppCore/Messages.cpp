/*
 * Looks up user texts by number in two tables that are finished at compile time. The English table
 * is written out in full, and the Russian one is a copy of it with a short list of replacements
 * laid over it by MakeRussian. TranslateText checks the number, picks the table by language and
 * hands back a copy of the entry. Since the tables are constants, lookups need no lock and no
 * set-up call, and they work even while other static objects are still being built.
 */
#include "AppCore/Messages.h"

#include <array>
#include <string_view>

namespace {

// The highest message number, not the array size: both tables hold kMessageCount + 1 = 152
// entries, so that a message number is its own index. When texts are appended this must grow by
// the same amount. One text too many does not compile, but a count set too high does: the entries
// left over become empty views, and TranslateText would return them as empty texts.
constexpr int32_t kMessageCount = 151;

// English texts by number; index 0 is unused.
constexpr std::array<std::string_view, kMessageCount + 1> kEnglish = {
    "",
    "TVR MINING generation",  // 1
    "Quantity",  // 2
    "Confirm",  // 3
    "Cancel",  // 4
    "This operation will not be undone",  // 5
    "Translation",  // 6
    "To the address",  // 7
    "Commission",  // 8
    "Connection is established",  // 9
    "Create a password for the cryptocontainer",  // 10
    "Password",  // 11
    "Repeat password",  // 12
    "OK",  // 13
    "(Password is too short)",  // 14
    "(Passwords don't match)",  // 15
    "Token bit rate",  // 16
    "The cost of the issue in TVRC",  // 17
    "Create a token",  // 18
    "Token transaction fee in the TEVRO network = 0 TVRC before the DAO decision is made",  // 19
    "Token Issue Volume",  // 20
    "Token symbol (no more than 4 uppercase Latin letters)",  // 21
    "Token name (any Latin letters)",  // 22
    "Enter seed phrase",  // 23
    "Seed phrase from a cryptocontainer",  // 24
    "Back",  // 25
    "(Invalid seed phrase)",  // 26
    "Enter a new password for the cryptocontainer",  // 27
    "Cryptocontainer File",  // 28
    "Upload a cryptocontainer File",  // 29
    "Password from the cryptocontainer",  // 30
    "File selected",  // 31
    "Upload another file?",  // 32
    "(Invalid password)",  // 33
    "Make a backup of your wallet right now",  // 34
    "In the next step, you will see a seed phrase that allows you to restore the wallet",  // 35
    "I understand that if I lose the seed phrase I will lose access to my wallet",  // 36
    "Continue",  // 37
    "Copy this seed phrase and save it",  // 38
    "Seed phrase to restore the cryptocontainer",  // 39
    "Next",  // 40
    "Log in",  // 41
    "Seed phrase is the master key to your funds. Never share it with anyone else.",  // 42
    "TEVRO will never ask you to share your seed phrase for recovery.",  // 43
    "If you lose the seed phrase for recovery, even TEVRO will not be able to return your funds.",  // 44
    "I understand the risks",  // 45
    "Log in",  // 46
    "Registration",  // 47
    "Password from the cryptocontainer",  // 48
    "Cryptocontainer",  // 49
    "Enter seed phrase",  // 50
    "Delete the cryptocontainer",  // 51
    "My address",  // 52
    "Copy Address",  // 53
    "Download QR",  // 54
    "Address copied",  // 55
    "Send",  // 56
    "Coin/Token:",  // 57
    "Balance",  // 58
    "",  // 59: no text
    "Address",  // 60
    "Transactions",  // 61
    "To become a DAO member, you need to transfer 10,000 TVRC from your personal TVRC account",  // 62
    "Congratulations, you are the owner of QM",  // 63
    "Registration",  // 64
    "Not enough TVRC",  // 65
    "Create   Token",  // 66
    "Enter the quantity",  // 67
    "Enter the recipient's address",  // 68
    "Repeat the password from the cryptocontainer",  // 69
    "Password from the cryptocontainer",  // 70
    "Log in",  // 71
    "Registration of a cryptocontainer",  // 72
    "Exit",  // 73
    "Change the cryptocontainer",  // 74
    "Enter seed phrase",  // 75
    "Or",  // 76
    "Transaction",  // 77
    "From",  // 78
    "To whom",  // 79
    "HASH",  // 80
    "Amount",  // 81
    "Enter the code",  // 82
    "(Code entered incorrectly)",  // 83
    "Verification code",  // 84
    "Change password",  // 85
    "Start downloading update",  // 86
    "Unpacking update",  // 87
    "Installation update",  // 88
    "Connection established",  // 89
    "Token name",  // 90
    "Token symbol",  // 91
    "Bit depth: up to 1*10",  // 92
    "(up to 8 decimal places)",  // 93
    "Have you saved the seed phrase?",  // 94
    "Enter seed phrase in the box below",  // 95
    "Seed phrase for restoring a cryptocontainer",  // 96
    "Copy this seed phrase and save it",  // 97
    "Seed phrase does not match, check it and repeat again",  // 98
    "Back up your cryptocontainer now!",  // 99
    "In the next step, you will see a seed phrase that allows you to restore the cryptocontainer",  // 100
    "I understand that if I lose my seed phrase, I will lose access to my cryptocontainer",  // 101
    "Seed phrase for restoring a cryptocontainer",  // 102
    "Copy the seed phrase and save it",  // 103
    "Seed phrase is the master key to your funds. Never share it with anyone else.",  // 104
    "TEVRO will never ask you to share your seed phrase for recovery.",  // 105
    "If you lose your seed phrase for recovery, even TEVRO will not be able to recover your funds.",  // 106
    "I understand the risks",  // 107
    "Are you sure you want to delete the selected cryptocontainer?",  // 108
    "Bad Login or Password. Try Again.",  // 109
    "Address copied",  // 110
    "The quantity must be greater than zero",  // 111
    "Invalid translation address",  // 112
    "Initializing update",  // 113
    "Restore cryptocontainer",  // 114
    "Transactions",  // 115
    "Successful protocol check",  // 116
    "Successful version check",  // 117
    "Blocks loading started",  // 118
    "Processing loaded blocks",  // 119
    "(Min value 2)",  // 120
    "Blank token name field, fill in the field",  // 121
    "Empty token symbol field",  // 122
    "The token must be fungible",  // 123
    "Empty bit field",  // 124
    "Empty field for the number of tokens",  // 125
    "The transaction was successfully sent to the network. Wait for transaction confirmation. After confirmation, your transaction will be added to the list of transactions. If it does not appear in the list of transactions for more than 30 seconds, then the network has rejected your transaction.",  // 126
    "You are a DAO member.",  // 127
    "Congratulations, you have generated a transaction to purchase an QM. Wait for transaction confirmation. After confirmation, your transaction will be added to the list of transactions. If it does not appear in the list of transactions for more than 30 seconds, then the network has rejected your transaction.",  // 128
    "Mismatch between the configuration IP address and the actual IP address.",  // 129
    "Sorry. You are not logged into the validator network.",  // 130
    "Validator",  // 131
    "Validator",  // 132
    "Congratulations, your transaction has been sent to the network. Expect QM generation.",  // 133
    "Sorry, your transaction was not completed, please try again later.",  // 134
    "All",  // 135
    "Incoming",  // 136
    "Outgoing",  // 137
    "Currency",  // 138
    "Date",  // 139
    "Search",  // 140
    "Hash copied",  // 141
    "Transactions not found",  // 142
    "Sort by",  // 143
    "Descending",  // 144
    "Ascending",  // 145
    "Order by",  // 146
    "Sorry, no connection at the moment, please try again later",  // 147
    "Sorry, the network has not yet processed your account, please try again later",  // 148
    "Network selection",  // 149
    "Network for developers and testers",  // 150
    "Network for users",  // 151
};

// The Russian texts that differ from the English ones; every other number
// reads the same in both languages.
constexpr struct {
    // The message number, used directly as the index into the copied table, so it has to lie
    // within 1 to 151. The order of the entries is free. If a number appeared twice, the later
    // entry would win, because the replacements are applied from first to last.
    int32_t id;
    // A view of a string literal, which lives as long as the program, so the table can keep the
    // view without owning the text.
    std::string_view text;
} kRussianOwn[] = {
    {109, "Неверный логин или пароль. Попробуйте снова."},
    {129, "Несовпадение IP адреса конфигурации и действительного IP адреса."},
    {130, "Извините. Вы не прошли авторизацию в сети валидаторов."},
    {131, "Валидатор"},
    {132, "Валидатор"},
    {147, "Извините, на данный момент нет соединения, попробуйте позже"},
    {148, "Извините, на данный момент сеть еще не обработала ваш аккаунт, попробуйте позже"},
};

// Builds the Russian table from the English one. It is evaluated by the compiler for kRussian,
// which also checks the list: an id past the end, such as 152, would index outside the array, and
// that is an error in a constant expression, so the build stops instead of the program
// misbehaving.
constexpr std::array<std::string_view, kMessageCount + 1> MakeRussian() {
    // Starting from a full copy means that a number without a Russian text falls back to the
    // English one rather than to an empty string. Only the views are copied, not the characters.
    std::array<std::string_view, kMessageCount + 1> t = kEnglish;
    // For example, the entry {131, "Валидатор"} overwrites t[131], which held "Validator", while
    // t[135] keeps "All" because no entry names it.
    for (const auto& r : kRussianOwn) t[static_cast<size_t>(r.id)] = r.text;
    return t;
}
// Must stay below kEnglish, kRussianOwn and MakeRussian, since the compiler needs all three to
// compute it here.
constexpr std::array<std::string_view, kMessageCount + 1> kRussian = MakeRussian();

}  // namespace

// Returns a new string that the caller owns and may change without touching the tables. Id 109
// gives "Bad Login or Password. Try Again." in English and its own text in Russian, while Id 13
// gives "OK" in both.
std::string TranslateText(int32_t Id, TLanguages Lang) {
    // Id is signed, so both ends are tested before the cast to size_t; a negative number would
    // otherwise turn into a huge index. 0 is refused here although the table has an entry for it,
    // and 151 is the last number let through.
    if (Id < 1 || Id > kMessageCount) return {};
    // There is no default case, so a language value without a case of its own leaves the switch
    // and reaches the return below it.
    switch (Lang) {
        case TLanguages::English: return std::string(kEnglish[static_cast<size_t>(Id)]);
        case TLanguages::Russian: return std::string(kRussian[static_cast<size_t>(Id)]);
    }
    return {};
}
