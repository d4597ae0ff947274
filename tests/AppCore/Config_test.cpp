#include "AppCore/Config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "AppCore/CryptoCore/FileCipher.h"
#include "AppCore/JsonMembers.h"
#include "AppCore/Paths.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Everything the reader fills in, for comparison in one go.
struct TSettings {
    // The order of the members matters: Of, kDefaults and kGoodSettings fill them by position.
    TNET net;
    std::string staticIP;
    TStrings connectTo, approved;
    uint16_t serverPort, clientPort, webPort;
    TNodeState state;
    std::string wallet, pass;
    bool hidePass, server;
    std::string apiName, apiKey;
    // Compares member by member, so a setting added to this struct is checked in each comparison
    // as soon as Of fills it.
    bool operator==(const TSettings&) const = default;
};

// GoogleTest finds this function by its name and the argument type and uses it to show both sides
// of a failed comparison. The two enums are printed as numbers because the tests also use the
// value 255, which stands for a name the reader did not know.
void PrintTo(const TSettings& s, std::ostream* os) {
    *os << "{" << int(s.net) << ", " << s.staticIP << ", [" << JoinStrings(s.connectTo, " ") << "], ["
        << JoinStrings(s.approved, " ") << "], " << s.serverPort << "/" << s.clientPort << "/" << s.webPort << ", "
        << int(s.state) << ", " << s.wallet << ", " << s.pass << ", " << s.hidePass << ", " << s.server << ", "
        << s.apiName << ", " << s.apiKey << "}";
}

// Takes the settings through the public getters, so the tests compare what the rest of the program
// would see.
TSettings Of(const TConfig& c) {
    return {c.TypeNet(),      c.StaticIP(),   c.ConnectTo(),  c.ApprovedConnections(), c.ServerPort(),
            c.ClientPort(),   c.WebServerPort(), c.NodeState(), c.WalletName(),       c.WalletPassword(),
            c.HidePass(),     c.Server(),     c.APIName(),    c.APIKey()};
}

// What memory holds when a file is missing or rejected as a whole. The ports differ from the 32250
// that switching to TESTNET gives, and the API key differs from the one in the template file, so
// the three sources of values can be told apart.
const TSettings kDefaults{TNET::TESTNET, "127.0.0.1", {UpstreamNodeIP}, {}, 30100, 30100, 20100,
                          TNodeState::FullNode, "", "", false, false, "NjioCbxz", "Hollyhock_42"};

// The text the cases start from. They edit it by exact match, blanks included, so a change of
// spacing here makes their searches fail. Apart from HidePass, its values differ from kDefaults,
// which makes a fall back to the defaults visible. The CR LF in the middle checks that line ends
// between members are accepted.
const std::string kGood =
    R"({"NetConfig": {"TypeNet": "LABNET", "staticIP": "10.1.2.3", "ConnectTo": ["127.0.0.1", "127.0.0.2:30001"],)"
    R"( "ApprovedConnections": ["10.0.0.9"], "ServerPort": "30000", "ClientPort": "30001", "WebServerPort": "20000",)"
    R"( "NodeState": "Validator", "Wallet": "AddrXYZ", "Pass": "pw", "HidePass": false},)"
    "\r\n"
    R"( "APIConfig": {"Server": true, "APIName": "name", "APIKey": "key"}})";
const TSettings kGoodSettings{TNET::LABNET, "10.1.2.3", {"127.0.0.1", "127.0.0.2:30001"}, {"10.0.0.9"}, 30000,
                              30001, 20000, TNodeState::Validator, "AddrXYZ", "pw", false, true, "name", "key"};

// Changes the first match alone. A search text that is not found fails the test, since the case
// would otherwise run on the unedited file and prove nothing.
std::string Replace(std::string s, std::string_view from, std::string_view to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Works on its own copy of the settings, so the shared constants stay as they are and a case names
// just what differs.
template <class F>
TSettings With(TSettings s, F change) {
    change(s);
    return s;
}

std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto l : lines) {
        // The line end goes in front of each line after the first, which leaves none at the end of
        // the file.
        if (!out.empty()) out += "\r\n";
        out += l;
    }
    return out;
}

// The file expected when none existed. NetConfig is left empty here, while the settings in memory
// get the full kDefaults.
const std::string kTemplate = Lines({
    "{",
    R"(    "NetConfig": {},)",
    R"(    "APIConfig": {)",
    R"(        "Server": false,)",
    R"(        "APIName": "NjioCbxz",)",
    R"(        "APIKey": "Tazgrun")",
    "    }",
    "}",
});

// The members of a written file, as the file spells them.
struct TWritten {
    // Ports, network and node state are texts because the file holds them in quotes; this also
    // lets a test expect a name the reader does not know, such as "Master", to be written back.
    std::string net, staticIP;
    TStrings connectTo, approved;
    std::string serverPort, clientPort, webServerPort, nodeState, wallet, pass;
    bool hidePass, server;
    std::string apiName, apiKey;
};

// A written file: four blanks per level, one member or list entry a line, CR
// LF between the lines and none at the end.
std::string WrittenFile(const TWritten& w) {
    auto list = [](const TStrings& items) {
        // An empty list stays on the line of its key as [].
        if (items.empty()) return std::string("[]");
        std::string out = "[";
        // Entries stand at twelve blanks, one level below their key, with a comma after each but
        // the last; the closing bracket returns to eight.
        for (size_t i = 0; i < items.size(); ++i)
            out += "\r\n            \"" + items[i] + (i + 1 < items.size() ? "\"," : "\"");
        return out + "\r\n        ]";
    };
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    // The joined strings are temporaries that Lines sees as views. They live until the end of this
    // return statement, by which time Lines has copied them.
    return Lines({
        "{",
        R"(    "NetConfig": {)",
        R"(        "TypeNet": ")" + w.net + R"(",)",
        R"(        "staticIP": ")" + w.staticIP + R"(",)",
        R"(        "ConnectTo": )" + list(w.connectTo) + ",",
        R"(        "ApprovedConnections": )" + list(w.approved) + ",",
        R"(        "ServerPort": ")" + w.serverPort + R"(",)",
        R"(        "ClientPort": ")" + w.clientPort + R"(",)",
        R"(        "WebServerPort": ")" + w.webServerPort + R"(",)",
        R"(        "NodeState": ")" + w.nodeState + R"(",)",
        R"(        "Wallet": ")" + w.wallet + R"(",)",
        R"(        "Pass": ")" + w.pass + R"(",)",
        R"(        "HidePass": )" + flag(w.hidePass),
        R"(    },)",
        R"(    "APIConfig": {)",
        R"(        "Server": )" + flag(w.server) + ",",
        R"(        "APIName": ")" + w.apiName + R"(",)",
        R"(        "APIKey": ")" + w.apiKey + R"(")",
        "    }",
        "}",
    });
}

// The form of a hidden password in the file: encrypted with the static address as key, then
// written as hex digits after 0x. It uses the program's own cipher, so the tests pin the key and
// the spelling, not the cipher itself.
std::string HiddenOf(std::string_view pass, std::string_view key) {
    return BytesToHex0x(EncryptData(TByteView(reinterpret_cast<const uint8_t*>(pass.data()), pass.size()), key));
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedWorkPath = WorkPath;
        WorkPath = dir.string();
        // Starting from null lets a test see whether DoConfigurate selected any folders.
        Paths.store(nullptr);
    }
    void TearDown() override {
        // Both globals must be put back, as later tests in the process would otherwise point into
        // a temporary folder.
        WorkPath = savedWorkPath;
        Paths.store(nullptr);
    }
    fs::path File() const { return dir / ".config" / ".config"; }
    // Replaces the whole file. Binary mode keeps the CR LF pairs as given, which the byte
    // comparisons rely on.
    void Put(const std::string& text) {
        fs::create_directories(dir / ".config");
        std::ofstream(File(), std::ios::binary) << text;
    }
    std::string Get() const { return ReadFileText(File()); }
    // Must stay declared before dir, which is initialized from its path.
    TempFolder tmp;
    const fs::path dir = tmp.path;
    std::string savedWorkPath;
};

TEST_F(ConfigTest, ReadsFilesByTheReaderRules) {
    struct Case {
        const char* name;
        std::string text;
        bool result;
        // The settings expected in memory, checked whether the call returns true or false.
        TSettings want;
        const char* logFolder;  // the log folder Paths gives, nullptr when Paths stays unset
    };
    // The whole text is lowered, values included. Keys and the names of network and node state
    // must still be recognized, while the wallet is kept as spelled and so comes out in lower
    // case.
    std::string lower = kGood;
    // The unsigned char parameter matters, as std::tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Builds 200001 nested levels: the outer array plus 100000 pairs of array and object. Code
    // that calls itself once per level could run out of stack here.
    std::string deep = "[";
    for (int i = 0; i < 100000; ++i) deep += "[{\"a\":";
    deep += "1";
    for (int i = 0; i < 100000; ++i) deep += "}]";
    deep += "]";

    // A rejected file gives false, kDefaults and the test folders. The unknown network is the
    // exception: the other settings are kept, but the call fails and Paths stays unset. Port texts
    // must be digits, yet large values are cut to 16 bits: 70000 - 65536 = 4464.
    const Case cases[] = {
        {"good file", kGood, true, kGoodSettings, ".lab-log"},
        {"keys and names in lower case", lower, true,
         With(kGoodSettings, [](auto& s) { s.wallet = "addrxyz"; }), ".lab-log"},
        {"key out of the reader's order",
         Replace(Replace(kGood, R"( "ServerPort": "30000",)", ""), R"("ConnectTo")", R"("ServerPort": "30000", "ConnectTo")"),
         false, kDefaults, ".test-log"},
        {"port as a number", Replace(kGood, R"("ServerPort": "30000")", R"("ServerPort": 30000)"), false, kDefaults,
         ".test-log"},
        {"port not a number", Replace(kGood, R"("ClientPort": "30001")", R"("ClientPort": "30a")"), false, kDefaults,
         ".test-log"},
        {"empty port", Replace(kGood, R"("ClientPort": "30001")", R"("ClientPort": "")"), false, kDefaults,
         ".test-log"},
        {"port keeps its low 16 bits", Replace(kGood, R"("ClientPort": "30001")", R"("ClientPort": "70000")"), true,
         With(kGoodSettings, [](auto& s) { s.clientPort = 4464; }), ".lab-log"},
        {"malformed file", kGood.substr(0, kGood.size() - 1), false, kDefaults, ".test-log"},
        {"empty file", "", false, kDefaults, ".test-log"},
        {"not an object", "[1, 2]", false, kDefaults, ".test-log"},
        {"invalid UTF-8", Replace(kGood, "AddrXYZ", "Addr\xff"), false, kDefaults, ".test-log"},
        {"NetConfig ends after WebServerPort",
         Replace(kGood, R"(, "NodeState": "Validator", "Wallet": "AddrXYZ", "Pass": "pw", "HidePass": false)", ""),
         true, With(kGoodSettings, [](auto& s) {
             // The members after WebServerPort may be absent: the state becomes 255, as for an
             // unknown name, and wallet and password are empty.
             s.state = static_cast<TNodeState>(255);
             s.wallet = s.pass = "";
         }),
         ".lab-log"},
        {"unknown node state", Replace(kGood, R"("Validator")", R"("Master")"), true,
         With(kGoodSettings, [](auto& s) { s.state = static_cast<TNodeState>(255); }), ".lab-log"},
        {"unknown network", Replace(kGood, R"("LABNET")", R"("MOONNET")"), false,
         With(kGoodSettings, [](auto& s) { s.net = static_cast<TNET>(255); }), nullptr},
        {"first member is staticIP", Replace(kGood, R"("TypeNet": "LABNET", )", ""), false, kDefaults, ".test-log"},
        {"empty ConnectTo", Replace(kGood, R"(["127.0.0.1", "127.0.0.2:30001"])", "[]"), true,
         With(kGoodSettings, [](auto& s) { s.connectTo = {"127.0.0.1"}; }), ".lab-log"},
        // A key that is missing ends the walk: the ports after it read empty.
        {"missing ConnectTo", Replace(kGood, R"( "ConnectTo": ["127.0.0.1", "127.0.0.2:30001"],)", ""), false,
         kDefaults, ".test-log"},
        {"missing NetConfig", Replace(kGood, R"("NetConfig")", R"("Net")"), false, kDefaults, ".test-log"},
        {"ConnectTo entry not a text", Replace(kGood, R"("127.0.0.2:30001")", "2"), false, kDefaults, ".test-log"},
        // A clear password that looks hidden is taken for hidden.
        {"password beginning with 0x", Replace(kGood, R"("Pass": "pw")", R"("Pass": "0xab")"), true,
         With(kGoodSettings, [](auto& s) {
             // HidePass is false in this file, so it is the 0x prefix that decides. The single
             // byte AB is decrypted with the static address of kGood as key.
             const TBytes clear = DecryptData(TBytes{0xab}, "10.1.2.3");
             s.pass = std::string(clear.begin(), clear.end());
         }),
         ".lab-log"},
        {"HidePass not a Boolean", Replace(kGood, R"("HidePass": false)", R"("HidePass": "yes")"), true,
         kGoodSettings, ".lab-log"},
        {"APIConfig first, read by position",
         R"({"APIConfig": {"a": false, "b": "n2", "c": "k2", "d": 1}, )" +
             Replace(kGood.substr(1), R"("APIConfig")", R"("Other")"),
         true, With(kGoodSettings, [](auto& s) {
             // The first three members are taken as server flag, name and key although they are
             // called a, b and c; the fourth is ignored. The substr(1) above drops the opening
             // brace, which the new text brings itself.
             s.server = false;
             s.apiName = "n2";
             s.apiKey = "k2";
         }),
         ".lab-log"},
        {"no APIConfig", Replace(kGood, R"("APIConfig")", R"("Other")"), true, With(kGoodSettings, [](auto& s) {
             // A missing section gives false and empty texts, not the API values of kDefaults, and
             // the file is still accepted.
             s.server = false;
             s.apiName = s.apiKey = "";
         }),
         ".lab-log"},
        {"APIConfig begins with a text", Replace(kGood, R"("Server": true)", R"("Server": "true")"), false,
         kDefaults, ".test-log"},
        {"duplicate NetConfig: the first counts",
         Replace(kGood, R"( "APIConfig")", R"( "NetConfig": {"TypeNet": "MAINNET"}, "APIConfig")"), true,
         kGoodSettings, ".lab-log"},
        {"duplicate key: the first counts",
         Replace(kGood, R"("ServerPort": "30000")", R"("ServerPort": "30000", "ServerPort": "1")"), true,
         kGoodSettings, ".lab-log"},
        {"deeply nested extra member", Replace(kGood, R"("HidePass": false)", R"("HidePass": false, "x": )" + deep),
         true, kGoodSettings, ".lab-log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset the folders of an earlier case would still be set when a case expects
        // none.
        Paths.store(nullptr);
        Put(c.text);
        TConfig config;
        EXPECT_EQ(config.DoConfigurate(), c.result);
        EXPECT_EQ(Of(config), c.want);
        // The operator's file is never rewritten, readable or not.
        EXPECT_EQ(Get(), c.text);
        if (c.logFolder) {
            // An ASSERT, because the next lines dereference the pointer.
            ASSERT_TRUE(Paths.load());
            EXPECT_EQ(Paths.load()->GetPathLog(), (dir / c.logFolder).string());
            EXPECT_TRUE(fs::is_directory(Paths.load()->GetPathFastIndex()));
        } else {
            EXPECT_FALSE(Paths.load());
        }
    }
}

// Runs without and with an existing .config folder, since the template must be written in both
// situations. Writing it does not count as a successful read: the call returns false and memory
// holds the defaults.
TEST_F(ConfigTest, MissingFileGetsTheTemplateAndTheDefaults) {
    for (bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists);
        // Also removes the template of the first pass, which would otherwise be read as an
        // existing file.
        fs::remove_all(dir / ".config");
        if (folderExists) fs::create_directory(dir / ".config");
        TConfig config;
        EXPECT_FALSE(config.DoConfigurate());
        EXPECT_EQ(Of(config), kDefaults);
        EXPECT_EQ(Get(), kTemplate);
        // The byte comparison above would accept a faulty kTemplate, so the text is also parsed,
        // with the member order kept.
        EXPECT_EQ(nlohmann::ordered_json::parse(Get()),
                  nlohmann::ordered_json::parse(R"({"NetConfig": {}, "APIConfig": {"Server": false,)"
                                                R"( "APIName": "NjioCbxz", "APIKey": "Tazgrun"}})"));
        struct stat st{};
        ASSERT_EQ(stat(File().c_str(), &st), 0);
        // Read and write for the owner alone, as the file can hold the wallet password. The mask
        // drops the file type bits of st_mode.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_TRUE(Paths.load());
        EXPECT_EQ(Paths.load()->GetPathBlockChain(), (dir / ".test-blockchain").string());
        for (const char* f : {".test-blockchain", ".test-log", ".test-cryptocontainer", ".test-fastindex"})
            EXPECT_TRUE(fs::is_directory(dir / f)) << f;
    }
}

// The password is hidden in the file and clear in memory; every other setting
// is written back as it was read.
TEST_F(ConfigTest, HiddenPasswordRoundTrip) {
    // Holds a blank and a two-byte UTF-8 letter, so lengths below count bytes: 12 here.
    const std::string clear = "s3cret w\xC3\xB6rd";
    // The unknown state name is there to show that the rewrite keeps the file's spelling, although
    // memory holds just 255 for it.
    Put(Replace(Replace(kGood, R"("Pass": "pw", "HidePass": false)", R"("Pass": ")" + clear + R"(", "HidePass": true)"),
                R"("Validator")", R"("Master")"));
    TConfig first;
    // HidePass with a clear password makes this call rewrite the file as well as read it.
    ASSERT_TRUE(first.DoConfigurate());
    const TSettings want = With(kGoodSettings, [&](auto& s) {
        s.pass = clear;
        s.hidePass = true;
        s.state = static_cast<TNodeState>(255);
    });
    EXPECT_EQ(Of(first), want);
    const std::string hidden = HiddenOf(clear, "10.1.2.3");
    // Two characters for 0x and two digits for each byte: 2 + 2 * 12 = 26.
    ASSERT_EQ(hidden.size(), 2 + 2 * clear.size());
    EXPECT_EQ(Get(), WrittenFile({"LABNET", "10.1.2.3", {"127.0.0.1", "127.0.0.2:30001"}, {"10.0.0.9"}, "30000",
                                  "30001", "20000", "Master", "AddrXYZ", hidden, true, true, "name", "key"}));
    const std::string written = Get();
    TConfig second;
    // This time the password in the file begins with 0x, so it is decrypted for memory and must
    // not be hidden a second time; the file stays the same.
    ASSERT_TRUE(second.DoConfigurate());
    EXPECT_EQ(Of(second), want);
    EXPECT_EQ(Get(), written);

    // Under another static address the hidden form gives another text.
    Put(Replace(written, "10.1.2.3", "10.1.2.4"));
    // The address is the key, so editing it in the file loses the password. Reading still succeeds
    // and gives a text of the same length, with no sign that it is wrong.
    TConfig other;
    ASSERT_TRUE(other.DoConfigurate());
    EXPECT_NE(other.WalletPassword(), clear);
    EXPECT_EQ(other.WalletPassword().size(), clear.size());
}

// An empty upstream list, or one that is no list, is the default upstream node in memory
// only: the password-hiding rewrite writes the list as the file had it.
TEST_F(ConfigTest, HiddenPasswordRewriteKeepsAnEmptyConnectTo) {
    // HidePass must be true here, as it is what causes the rewrite this test looks at.
    const std::string hiding = Replace(kGood, R"("Pass": "pw", "HidePass": false)", R"("Pass": "pw", "HidePass": true)");
    struct Case {
        const char* name;
        std::string text;
    };
    // Includes the leading blank and the closing comma, so that the replaced text leaves valid
    // JSON.
    const std::string connectTo = R"( "ConnectTo": ["127.0.0.1", "127.0.0.2:30001"],)";
    for (const Case& c : {Case{"empty list", Replace(hiding, connectTo, R"( "ConnectTo": [],)")},
                          Case{"not a list", Replace(hiding, connectTo, R"( "ConnectTo": "10.0.0.1",)")}}) {
        SCOPED_TRACE(c.name);
        Put(c.text);
        TConfig config;
        ASSERT_TRUE(config.DoConfigurate());
        EXPECT_EQ(config.ConnectTo(), TStrings{"127.0.0.1"});
        EXPECT_EQ(config.WalletPassword(), "pw");
        // The third value is the written ConnectTo. A plain text in its place also comes out as an
        // empty list.
        EXPECT_EQ(Get(), WrittenFile({"LABNET", "10.1.2.3", {}, {"10.0.0.9"}, "30000", "30001", "20000", "Validator",
                                      "AddrXYZ", HiddenOf("pw", "10.1.2.3"), true, true, "name", "key"}));
    }
}

// A cipher text of zero bytes is still written in full, so it reads back.
TEST_F(ConfigTest, HiddenPasswordOfZeroBytesReadsBack) {
    std::string ip;
    // The address is the key, so trying addresses means trying keys until "A" encrypts to a single
    // zero byte. For example, i = 300 gives 10.0.1.44.
    for (int i = 0; i < 100000 && ip.empty(); ++i) {
        const std::string candidate = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        if (EncryptData(TByteView(reinterpret_cast<const uint8_t*>("A"), 1), candidate) == TBytes{0}) ip = candidate;
    }
    // Without such an address the rest would not test a zero byte, so the test stops.
    ASSERT_FALSE(ip.empty());
    Put(Replace(Replace(kGood, "10.1.2.3", ip), R"("Pass": "pw", "HidePass": false)", R"("Pass": "A", "HidePass": true)"));
    TConfig first;
    ASSERT_TRUE(first.DoConfigurate());
    // The zero byte must appear as two digits; a number-like spelling that drops leading zeros
    // would not read back as one byte.
    EXPECT_NE(Get().find(R"("Pass": "0x00",)"), std::string::npos) << Get();
    TConfig second;
    ASSERT_TRUE(second.DoConfigurate());
    EXPECT_EQ(second.WalletPassword(), "A");
}

// SaveConfigNet takes either a network name or a node state name. The first writes that network's
// preset, the second writes the loaded settings with the new state.
TEST_F(ConfigTest, SaveConfigNetWritesPresetsAndNodeStates) {
    Put(kGood);
    TConfig config;
    ASSERT_TRUE(config.DoConfigurate());
    // Unlike names in the file, these must match in case: "labnet" is refused. A refused name
    // leaves the file untouched.
    for (const char* refused : {"labnet", "Master", "Client", ""}) {
        EXPECT_FALSE(config.SaveConfigNet(refused)) << refused;
        EXPECT_EQ(Get(), kGood);
    }
    // The preset clears the wallet and password, but the node state still comes from the loaded
    // settings.
    config.SaveConfigNet("TESTNET");
    EXPECT_EQ(Get(), WrittenFile({"TESTNET", "127.0.0.1", {UpstreamNodeIP}, {}, "32250", "32250", "20100", "Validator",
                                  "", "", false, false, "NjioCbxz", "Tazgrun"}));
    EXPECT_EQ(Of(config), kGoodSettings);

    // The result is LABNET again although the file now says TESTNET, so the values come from
    // memory and not from the file. ConnectTo, the approved list and the API section are not
    // carried over. The password is written hidden even though HidePass is false.
    config.SaveConfigNet("FullNode");
    EXPECT_EQ(Get(), WrittenFile({"LABNET", "10.1.2.3", {"127.0.0.1"}, {}, "30000", "30001", "20000", "FullNode",
                                  "AddrXYZ", HiddenOf("pw", "10.1.2.3"), false, false, "NjioCbxz", "Tazgrun"}));
    TConfig reread;
    ASSERT_TRUE(reread.DoConfigurate());
    // The password is not among the changes: the hidden form reads back as the clear one because
    // of its prefix.
    EXPECT_EQ(Of(reread), With(kGoodSettings, [](auto& s) {
                  s.connectTo = {"127.0.0.1"};
                  s.approved = {};
                  s.state = TNodeState::FullNode;
                  s.server = false;
                  s.apiName = "NjioCbxz";
                  s.apiKey = "Tazgrun";
              }));
}

TEST_F(ConfigTest, UnreadableFileIsNeverRewritten) {
    // The first 40 characters end inside the key staticIP.
    const std::string broken = kGood.substr(0, 40);
    Put(broken);
    TConfig config;
    EXPECT_FALSE(config.DoConfigurate());
    // Both kinds of name are refused after a failed read. Saving would replace the operator's
    // damaged file, and whatever could be recovered from it, with default values.
    for (const char* snet : {"LABNET", "Validator"}) EXPECT_FALSE(config.SaveConfigNet(snet));
    EXPECT_EQ(Get(), broken);
}

// The file holds a password: whatever rewrites it leaves it readable by its
// owner alone, also when the operator's file was open to others.
TEST_F(ConfigTest, RewritesAreOwnerOnly) {
    const std::string hiding = Replace(kGood, R"("HidePass": false)", R"("HidePass": true)");
    auto Mode = [&] {
        struct stat st {};
        EXPECT_EQ(stat(File().c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    Put(hiding);
    fs::permissions(File(), fs::perms(0644));
    TConfig config;
    ASSERT_TRUE(config.DoConfigurate());
    ASSERT_NE(Get(), hiding);  // rewritten with the hidden password
    EXPECT_EQ(Mode(), 0600u);
    fs::permissions(File(), fs::perms(0644));
    ASSERT_TRUE(config.SaveConfigNet("FullNode"));
    EXPECT_EQ(Mode(), 0600u);
}

// One warning, naming the file, for a clear password that others can read;
// none for a hidden or no password or an owner-only file.
TEST_F(ConfigTest, ClearPasswordReadableByOthersWarns) {
    const auto pass = [&](std::string_view p, bool hide) {
        const std::string to = R"("Pass": ")" + std::string(p) + R"(", "HidePass": )" + (hide ? "true" : "false");
        return Replace(kGood, R"("Pass": "pw", "HidePass": false)", to);
    };
    struct Case {
        const char* name;
        std::string text;
        unsigned mode;
        bool warns;
    };
    for (const Case& c : {Case{"clear, 0644", kGood, 0644, true},
                          Case{"clear, readable by the group", kGood, 0640, true},
                          Case{"clear, readable by others", kGood, 0604, true},
                          Case{"clear, 0600", kGood, 0600, false},
                          Case{"clear, HidePass: hidden by the start", pass("pw", true), 0644, false},
                          Case{"hidden", pass(HiddenOf("pw", "10.1.2.3"), false), 0644, false},
                          Case{"no password", pass("", false), 0644, false},
                          Case{"unreadable file", kGood.substr(0, 40), 0644, false}}) {
        SCOPED_TRACE(c.name);
        Put(c.text);
        fs::permissions(File(), fs::perms(c.mode));
        TConfig config;
        config.DoConfigurate();
        const std::string warning = config.ClearPasswordWarning();
        if (!c.warns) {
            EXPECT_EQ(warning, "");
            continue;
        }
        EXPECT_TRUE(warning.starts_with("Warning: the configuration file " + File().string() + " ")) << warning;
        EXPECT_EQ(warning.find("pw"), std::string::npos);
        EXPECT_EQ(warning.find('\n'), std::string::npos);
    }
}

TEST_F(ConfigTest, DoChangeConfigurateSwitchesInMemoryOnly) {
    Put(kGood);
    TConfig config;
    ASSERT_TRUE(config.DoConfigurate());
    struct Case {
        int tag;
        TNET net;
        const char* upstream;
        uint16_t sp, cp, wp;
        const char* log;
    };
    // The first switch goes to the network already loaded, and it too must give a new Paths
    // object.
    for (const Case& c : {Case{2, TNET::LABNET, "127.0.0.1", 30000, 30000, 20000, ".lab-log"},
                          Case{0, TNET::MAINNET, UpstreamNodeIP, 33501, 33500, 20200, ".main-log"},
                          Case{1, TNET::TESTNET, UpstreamNodeIP, 32250, 32250, 20100, ".test-log"}}) {
        SCOPED_TRACE(c.tag);
        // A reader that took its copy before the switch keeps the folders it took.
        const std::shared_ptr<IBasePaths> before = Paths.load();
        ASSERT_TRUE(before);
        const std::string beforeLog = before->GetPathLog();
        EXPECT_TRUE(config.DoChangeConfigurate(c.tag));
        // The switch has to replace the object and not alter it, or a holder of the old pointer
        // would see its folders change midway.
        EXPECT_EQ(before->GetPathLog(), beforeLog);
        EXPECT_NE(Paths.load(), before);
        // The switch drops the wallet, password and approved list of the loaded file and sets the
        // state to FullNode. The outer parentheses keep the macro from splitting the braces at
        // their commas.
        EXPECT_EQ(Of(config), (TSettings{c.net, "127.0.0.1", {c.upstream}, {}, c.sp, c.cp, c.wp, TNodeState::FullNode,
                                         "", "", false, false, "NjioCbxz", "Hollyhock_42"}));
        EXPECT_EQ(Get(), kGood);
        ASSERT_TRUE(Paths.load());
        EXPECT_EQ(Paths.load()->GetPathLog(), (dir / c.log).string());
        EXPECT_TRUE(fs::is_directory(dir / c.log));
    }
    EXPECT_EQ(config.NodeStateAsStr(), "FullNode");
}

TEST_F(ConfigTest, ConfigDirectoryFollowsTheWorkFolder) {
    EXPECT_EQ(TConfig::ConfigDirectory(), (dir / ".config").string());
    EXPECT_EQ(TConfig::ConfigFile(), File().string());
    // TearDown restores WorkPath, so the test can leave it pointing nowhere.
    WorkPath = (dir / "gone").string();  // not an existing folder
    const std::string fallback = TConfig::ConfigDirectory();
    // Two answers are accepted: no folder at all, or a .config folder in another place.
    EXPECT_TRUE(fallback.empty() || fallback.ends_with("/TEVRO/.config")) << fallback;
}

// Uses no fixture because no file is read: creating a TConfig is enough for the language and both
// separators to have these values.
TEST(ConfigLanguage, IsEnglishAndSetsTheSeparators) {
    TConfig config;
    EXPECT_EQ(config.Language(), TLanguages::English);
    EXPECT_EQ(DecimalSeparatorText, ".");
    EXPECT_EQ(OtherDecimalSeparator, ",");
}

}  // namespace
