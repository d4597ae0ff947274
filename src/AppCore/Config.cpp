#include "AppCore/Config.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "AppCore/CryptoCore/FileCipher.h"
#include "AppCore/CryptoCore/SecureBytes.h"
#include "AppCore/JsonMembers.h"
#include "AppCore/Paths.h"
#include "platform/AtomicFile.h"

#ifndef TEVRO_UPSTREAM_IP
#define TEVRO_UPSTREAM_IP "127.0.0.1"
#endif
// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be local to this file.
const char* const UpstreamNodeIP = TEVRO_UPSTREAM_IP;

std::unique_ptr<TConfig> Config;

namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigName = ".config";
constexpr const char* kLocalIP = "127.0.0.1";
constexpr const char* kAPIName = "NjioCbxz";
// Goes into memory through SetDefaults, while kTemplateAPIKey goes into the files that
// WriteDefaultFile and SaveConfigNet write.
constexpr const char* kDefaultAPIKey = "Hollyhock_42";
constexpr const char* kTemplateAPIKey = "Tazgrun";

struct TNetPreset {
    TNET net;
    const char* upstream;
    uint16_t serverPort, clientPort, webServerPort;
};
// The order must follow the numeric values of TNET, because PresetOf indexes by that value and
// DoChangeConfigurate by TagNet. A new network needs its row at the matching place and a new upper
// bound in IsKnown.
const TNetPreset kPresets[] = {
    {TNET::MAINNET, UpstreamNodeIP, 33501, 33500, 20200},
    {TNET::TESTNET, UpstreamNodeIP, 32250, 32250, 20100},
    {TNET::LABNET, kLocalIP, 30000, 30000, 20000},
};
// There is no range check here, so the caller must pass a known network, never the 255 that
// NetByName returns for an unknown name.
const TNetPreset& PresetOf(TNET net) { return kPresets[static_cast<size_t>(net)]; }
// The unsigned cast turns a negative value into a large one, so one comparison covers both ends of
// the range.
bool IsKnown(TNET net) { return static_cast<unsigned>(net) <= static_cast<unsigned>(TNET::LABNET); }
bool IsKnown(TNodeState s) { return static_cast<unsigned>(s) <= static_cast<unsigned>(TNodeState::Invalid); }

// What one written file holds, member by member.
struct TFileContent {
    // Network and node state are held as text, not as enum values, so that a name the program does
    // not know can be written back as it was read.
    std::string typeNet, staticIP;
    TStrings connectTo, approved;
    uint16_t serverPort = 0, clientPort = 0, webServerPort = 0;
    std::string nodeState, wallet, pass;
    bool hidePass = false;
    bool server = false;
    std::string apiName, apiKey;
};

// Four blanks per level, one member per line, CR LF, no line break at the end.
std::string FormatFile(const nlohmann::ordered_json& doc) {
    // With its default settings dump throws on text that is not valid UTF-8; the methods that
    // write a file catch this and return false.
    const std::string lf = doc.dump(4);
    std::string out;
    // The extra sixteenth leaves room for the added CR characters; it is an estimate, and the
    // string still grows if there are more lines.
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string FormatFile(const TFileContent& c) {
    // An ordered_json keeps the order of insertion, and the reader depends on it: ReadSettings
    // takes TypeNet with Next(), without a key, so it must stay the first member.
    nlohmann::ordered_json net = nlohmann::ordered_json::object();
    net["TypeNet"] = c.typeNet;
    net["staticIP"] = c.staticIP;
    net["ConnectTo"] = c.connectTo;
    net["ApprovedConnections"] = c.approved;
    // Ports are written as text because ReadSettings passes them through TextOf, which throws on a
    // JSON number.
    net["ServerPort"] = std::to_string(c.serverPort);
    net["ClientPort"] = std::to_string(c.clientPort);
    net["WebServerPort"] = std::to_string(c.webServerPort);
    net["NodeState"] = c.nodeState;
    net["Wallet"] = c.wallet;
    net["Pass"] = c.pass;
    net["HidePass"] = c.hidePass;
    nlohmann::ordered_json api = nlohmann::ordered_json::object();
    // Server, APIName and APIKey are read back with three Next() calls, so these assignments must
    // keep their order and come before any member added later.
    api["Server"] = c.server;
    api["APIName"] = c.apiName;
    api["APIKey"] = c.apiKey;
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["NetConfig"] = std::move(net);
    doc["APIConfig"] = std::move(api);
    return FormatFile(doc);
}

bool WriteFile(const std::string& text) {
    const std::string file = TConfig::ConfigFile();
    // An empty path means there is no configuration folder, and nothing is written. Mode 0600
    // gives access to the owner alone, as the file may hold the wallet password.
    return !file.empty() && platform::WriteFileAtomic(file, text, 0600);
}

// The file's lines joined with nothing between them.
std::optional<std::string> ReadJoinedLines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) return std::nullopt;
    std::string text = std::move(ss).str();
    // Line breaks go wherever they stand, also inside a quoted value: a text split as "ab", CR LF,
    // "cd" is read as "abcd".
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// A decimal integer of 32 bits with an optional sign, or nothing.
std::optional<uint16_t> PortFromText(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    // The sign is consumed here, so a text that is empty or only a sign has no digits left and is
    // refused below.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Stopping just above 2^31 keeps the 64-bit value from overflowing on long input, yet lets
        // -2147483648 through. The positive 2147483648 also passes here and is refused after the
        // loop.
        if (v > int64_t{1} << 31) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    // Only the low 16 bits are kept, so a number outside the port range wraps instead of failing:
    // "70000" gives 4464 and "-1" gives 65535.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF);
}

TNET NetByName(std::string_view name) {
    for (const auto& p : kPresets)
        if (SameTextAscii(name, TNETName(p.net))) return p.net;
    // 255 lies above LABNET, so IsKnown reports false. The reading itself still succeeds, and
    // DoConfigurate is what rejects the network.
    return static_cast<TNET>(255);
}

TNodeState NodeStateByName(std::string_view name) {
    for (unsigned s = 0; s <= static_cast<unsigned>(TNodeState::Invalid); ++s)
        if (SameTextAscii(name, TNodeStateName(static_cast<TNodeState>(s)))) return static_cast<TNodeState>(s);
    // As with networks, 255 marks an unknown name; NodeStateText then returns the text that was
    // read.
    return static_cast<TNodeState>(255);
}

// A value of the wrong JSON type where the reader needs a certain one.
struct TWrongType {};

// A missing member counts as empty text, while one of another type throws and so ends the whole
// reading in ReadSettings.
std::string TextOf(const TJsonNode* v) {
    if (!v) return {};
    if (!v->IsString()) throw TWrongType{};
    return v->Text;
}

// A missing member or one that is no array adds nothing. An item that is not text throws after
// earlier items were added; SetDefaults in ReadConfig then replaces the partly filled list.
void AppendTexts(const TJsonNode* v, TStrings& to) {
    if (!v || !v->IsArray()) return;
    for (const auto& item : v->Items) {
        if (!item.IsString()) throw TWrongType{};
        to.push_back(item.Text);
    }
}

// The members as the settings in memory hold them, but for the network, the
// node state and the password, which the caller chooses.
TFileContent CurrentContent(const TConfig& s) {
    TFileContent c;
    c.staticIP = s.FStaticIP;
    c.connectTo = s.FConnectTo;
    c.approved = s.FApprovedConnections;
    c.serverPort = s.FServerPort;
    c.clientPort = s.FClientPort;
    c.webServerPort = s.FWebServerPort;
    c.wallet = s.FWalletName;
    c.hidePass = s.FHidePass;
    c.server = s.FServer;
    c.apiName = s.FAPIName;
    c.apiKey = s.FAPIKey;
    return c;
}

}  // namespace

TConfig::TConfig(std::string_view) {}

std::string TConfig::ConfigDirectory() {
    try {
        // Any exception becomes an empty path, which the callers take to mean that there is no
        // folder.
        return DataFolder(kConfigName);
    } catch (...) {
        return {};
    }
}

std::string TConfig::ConfigFile() {
    const std::string dir = ConfigDirectory();
    return dir.empty() ? std::string() : (fs::path(dir) / kConfigName).string();
}

bool TConfig::DoConfigurate() {
    try {
        const std::string dir = ConfigDirectory();
        if (dir.empty()) return false;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            fs::create_directories(dir, ec);
            if (ec || !WriteDefaultFile()) return false;
        } else if (!fs::exists(fs::symlink_status(ConfigFile(), ec))) {
            if (!WriteDefaultFile()) return false;
        }
        // A fresh installation reads the template here, which fails and leaves
        // the defaults in force.
        const bool result = ReadConfig();
        // This catches a complete file that names an unknown network. A failed reading passes,
        // because the defaults have set TESTNET, and so still gets its paths and folders.
        if (!IsKnown(FTypeNet)) return false;
        // Must come before CreateFolders, which takes the folder names from the global Paths.
        Paths = PathsForNet(FTypeNet);
        CreateFolders();
        return result;
    } catch (...) {
        return false;
    }
}

bool TConfig::ReadConfig() {
    const std::optional<std::string> text = ReadJoinedLines(ConfigFile());
    if (!text || !ReadSettings(*text)) {
        FFileUnreadable = true;
        FClearPassInFile = false;
        // The defaults: TESTNET, with ports of their own.
        SetDefaults(TNET::TESTNET, 30100, 30100, 20100);
        return false;
    }
    FFileUnreadable = false;
    const bool hiddenInFile = FWalletPassword.size() >= 3 && FWalletPassword.starts_with("0x");
    FClearPassInFile = !hiddenInFile && !FWalletPassword.empty();
    // The password; a failure here leaves the reading good.
    try {
        if (hiddenInFile) {
            FWalletPassword = RevealPassword();
        } else if (FClearPassInFile && FHidePass) {
            // The file gets the hidden form; memory keeps the clear text. A
            // cipher failure leaves the file as the operator wrote it.
            const std::string hidden = HidePassword();
            if (!hidden.empty() && WriteConfig(hidden)) FClearPassInFile = false;
        }
    } catch (...) {
    }
    return true;
}

// Fields are assigned as they are read, so a false result can leave a mixture of new and old
// values. ReadConfig covers this by calling SetDefaults on failure.
bool TConfig::ReadSettings(const std::string& text) {
    try {
        const std::optional<TJsonNode> doc = ParseJsonMembers(text);
        if (!doc || !doc->IsObject()) return false;

        TMemberCursor top(*doc);
        const TJsonNode* netConfig = top.Find("NetConfig");
        if (netConfig && !netConfig->IsObject()) return false;
        // Lets a missing section be read like an empty one. Without NetConfig the reading still
        // fails, at the first port; without APIConfig the server is off and the name and key are
        // empty.
        static const TJsonNode kEmptyObject = [] {
            TJsonNode n;
            n.Kind = TJsonNode::TKind::Object;
            return n;
        }();
        TMemberCursor net(netConfig ? *netConfig : kEmptyObject);

        FTypeNetRead = TextOf(net.Next());
        FTypeNet = NetByName(FTypeNetRead);
        FStaticIP = TextOf(net.Find("StaticIP"));
        AppendTexts(net.Find("ConnectTo"), FConnectTo);
        // The flag must be taken before the default is put in. It lets WriteConfig write the list
        // empty again instead of storing the local address.
        FConnectToDefaulted = FConnectTo.empty();
        if (FConnectToDefaulted) FConnectTo = {PresetOf(TNET::LABNET).upstream};
        AppendTexts(net.Find("ApprovedConnections"), FApprovedConnections);
        for (auto [key, port] : {std::pair{"ServerPort", &FServerPort}, std::pair{"ClientPort", &FClientPort},
                                 std::pair{"WebServerPort", &FWebServerPort}}) {
            // A missing port yields empty text and therefore no number, so all three ports must be
            // present for the reading to succeed.
            const std::optional<uint16_t> v = PortFromText(TextOf(net.Find(key)));
            if (!v) return false;
            *port = *v;
        }
        FNodeStateRead = TextOf(net.Find("NodeState"));
        FNodeState = NodeStateByName(FNodeStateRead);
        FWalletName = TextOf(net.Find("Wallet"));
        FWalletPassword = TextOf(net.Find("Pass"));
        if (const TJsonNode* hide = net.Find("HidePass")) {
            // A member that is present but not a boolean leaves the flag at its former value; only
            // a missing one clears it.
            if (hide->IsBoolean()) FHidePass = hide->Bool;
        } else {
            FHidePass = false;
        }

        // A new cursor starts at the beginning of the document, so this search does not depend on
        // where the first one stopped.
        TMemberCursor topAgain(*doc);
        const TJsonNode* apiConfig = topAgain.Find("APIConfig");
        if (apiConfig && !apiConfig->IsObject()) return false;
        TMemberCursor api(apiConfig ? *apiConfig : kEmptyObject);
        const TJsonNode* server = api.Next();
        if (server && !server->IsBoolean()) return false;
        FServer = server && server->Bool;
        FAPIName = TextOf(api.Next());
        FAPIKey = TextOf(api.Next());
        return true;
    } catch (...) {
        // A value of the wrong type, or a failure while reading.
        return false;
    }
}

std::string TConfig::TypeNetText() const { return IsKnown(FTypeNet) ? TNETName(FTypeNet) : FTypeNetRead; }
std::string TConfig::NodeStateText() const {
    // The state is atomic and other code can set it, so it is loaded once; the check and the name
    // then refer to the same value.
    const TNodeState s = FNodeState;
    return IsKnown(s) ? TNodeStateName(s) : FNodeStateRead;
}

// The caller supplies the password in the form meant for the file, because FWalletPassword holds
// the clear text after a normal reading.
bool TConfig::WriteConfig(const std::string& PassInFile) const {
    if (FFileUnreadable) return false;
    try {
        TFileContent c = CurrentContent(*this);
        c.typeNet = TypeNetText();
        c.nodeState = NodeStateText();
        c.pass = PassInFile;
        if (FConnectToDefaulted) c.connectTo.clear();
        return WriteFile(FormatFile(c));
    } catch (...) {
        return false;
    }
}

bool TConfig::WriteDefaultFile() const {
    try {
        nlohmann::ordered_json api = nlohmann::ordered_json::object();
        api["Server"] = false;
        api["APIName"] = kAPIName;
        api["APIKey"] = kTemplateAPIKey;
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        // NetConfig is left empty on purpose: with no ports in it, ReadSettings returns false and
        // the TESTNET defaults apply until the file is filled in.
        doc["NetConfig"] = nlohmann::ordered_json::object();
        doc["APIConfig"] = std::move(api);
        return WriteFile(FormatFile(doc));
    } catch (...) {
        return false;
    }
}

bool TConfig::SaveConfigNet(std::string_view snet) {
    if (FFileUnreadable) return false;
    try {
        TFileContent c;
        const TNetPreset* preset = nullptr;
        for (const auto& p : kPresets)
            if (snet == TNETName(p.net)) preset = &p;
        if (preset) {
            c.typeNet = std::string(snet);
            c.staticIP = kLocalIP;
            c.connectTo = {preset->upstream};
            c.serverPort = preset->serverPort;
            c.clientPort = preset->clientPort;
            c.webServerPort = preset->webServerPort;
            c.nodeState = NodeStateText();
        } else if (snet == "Validator" || snet == "FullNode") {
            // The current settings with this node state; of the node lists only
            // the upstream node stays.
            c = CurrentContent(*this);
            c.typeNet = TypeNetText();
            c.nodeState = std::string(snet);
            if (c.connectTo.size() > 1) c.connectTo.resize(1);
            c.approved.clear();
            c.hidePass = false;
            c.server = false;
            if (!FWalletPassword.empty()) {
                c.pass = HidePassword();
                // An empty result means the encryption failed; giving up here keeps the existing
                // file, and the password in it, from being overwritten.
                if (c.pass.empty()) return false;
            }
        } else {
            return false;
        }
        // Either way the interface settings are the template's.
        c.apiName = kAPIName;
        c.apiKey = kTemplateAPIKey;
        return WriteFile(FormatFile(c));
    } catch (...) {
        return false;
    }
}

bool TConfig::DoChangeConfigurate(int TagNet) {
    // Any other number leaves the settings and Paths as they are, but the folders of the current
    // Paths are still created.
    if (TagNet >= 0 && TagNet <= 2) {
        const TNetPreset& p = kPresets[TagNet];
        SetDefaults(p.net, p.serverPort, p.clientPort, p.webServerPort);
        FHidePass = false;
        Paths = PathsForNet(p.net);
    }
    CreateFolders();
    return true;
}

void TConfig::SetDefaults(TNET net, uint16_t serverPort, uint16_t clientPort, uint16_t webServerPort) {
    FTypeNet = net;
    FTypeNetRead.clear();
    FConnectTo = {PresetOf(net).upstream};
    FConnectToDefaulted = false;
    FApprovedConnections.clear();
    FServerPort = serverPort;
    FClientPort = clientPort;
    FWebServerPort = webServerPort;
    FNodeState = TNodeState::FullNode;
    FNodeStateRead.clear();
    FWalletName.clear();
    FWalletPassword.clear();
    FServer = false;
    FAPIName = kAPIName;
    FAPIKey = kDefaultAPIKey;
    FStaticIP = kLocalIP;
}

void TConfig::CreateFolders() const {
    // The local shared pointer keeps this set of paths alive through the loop even if the global
    // one is replaced meanwhile.
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    if (!paths) return;
    for (const std::string& folder : {paths->GetPathBlockChain(), paths->GetPathLog(),
                                      paths->GetPathCryptoContainer(), paths->GetPathFastIndex()}) {
        // Each folder gets its own error code, which is ignored, so one that cannot be created
        // does not stop the rest.
        std::error_code ec;
        if (!folder.empty()) fs::create_directories(folder, ec);
    }
}

std::string TConfig::HidePassword() const {
    const TBytes enc = EncryptData(
        TByteView(reinterpret_cast<const uint8_t*>(FWalletPassword.data()), FWalletPassword.size()), FStaticIP);
    // Every byte is written, so a cipher text of zero bytes reads back whole.
    return enc.empty() ? std::string() : "0x" + BytesToHex(enc);
}

std::string TConfig::RevealPassword() const {
    const TBytes hidden = Hex0xToBytes(FWalletPassword);
    // FStaticIP must be the value that was used when the password was hidden, so both are read
    // from the same file before this runs.
    const TSecureBytes clear(DecryptData(hidden, FStaticIP));
    return std::string(clear.View().begin(), clear.View().end());
}

std::string TConfig::ClearPasswordWarning() const {
    if (!FClearPassInFile) return {};
    try {
        const std::string file = ConfigFile();
        if (file.empty()) return {};
        std::error_code ec;
        const fs::file_status status = fs::status(file, ec);
        const auto othersRead = fs::perms::group_read | fs::perms::others_read;
        if (ec || (status.permissions() & othersRead) == fs::perms::none) return {};
        return "Warning: the configuration file " + file +
               " holds the wallet password in clear text and other users can read it; make it readable by its "
               "owner alone (mode 0600) or set \"HidePass\" to true";
    } catch (...) {
        return {};
    }
}

std::string TConfig::NodeStateAsStr() const { return TNodeStateName(FNodeState); }

TLanguages TConfig::GetLanguage() const {
    // The node runs in the C locale, whose decimal separator is ".".
    DecimalSeparatorText = ".";
    OtherDecimalSeparator = ",";
    return TLanguages::English;
}
