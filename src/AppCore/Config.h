// The node's settings: the JSON file ".config" in the configuration folder,
// the presets of each network and the start-up operation that reads the file
// and chooses the data folders.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "AppCore/Types.h"

// The public address of the upstream node of MAINNET and TESTNET, set when the
// program is built (-DTEVRO_UPSTREAM_IP="a.b.c.d").
extern const char* const UpstreamNodeIP;

class TConfig {
public:
    // The path is not used. Every field starts empty, zero or false, with
    // TypeNet MAINNET and NodeState Validator.
    explicit TConfig(std::string_view APath = {});

    // The configuration folder: ".config" in the work folder when one was given
    // and exists, else "TEVRO/.config" in the user's application-data folder;
    // empty when there is neither. The file is ".config" in this folder.
    static std::string ConfigDirectory();
    static std::string ConfigFile();

    // Start-up: makes sure the folder and the file exist (a missing file gets
    // the template), reads the file, puts the paths of the network into the
    // global Paths and creates the four data folders. True only when a complete
    // file was read. An existing file that cannot be read is left as it is.
    bool DoConfigurate();
    // Switches the settings in memory to the preset of network TagNet (0, 1, 2)
    // and creates its folders; the file is not written. Always true.
    bool DoChangeConfigurate(int TagNet);
    // "MAINNET", "TESTNET", "LABNET" write that network's preset file;
    // "Validator", "FullNode" write the current settings with that node state;
    // any other text (letter case counts) writes nothing. The object is not
    // changed.
    bool SaveConfigNet(std::string_view snet);

    // The one start-up warning for a file that holds the wallet password in
    // clear text (as the operator typed it, not hidden) and that users other
    // than its owner may read: a line naming the file; empty otherwise.
    std::string ClearPasswordWarning() const;

    std::string NodeStateAsStr() const;
    // The message language, always English; also sets the decimal-separator
    // globals.
    TLanguages GetLanguage() const;
    TLanguages Language() const { return GetLanguage(); }
    void SetTestNet() {}

    TNET TypeNet() const { return FTypeNet; }
    const TStrings& ConnectTo() const { return FConnectTo; }
    const TStrings& ApprovedConnections() const { return FApprovedConnections; }
    bool Server() const { return FServer; }
    const std::string& APIName() const { return FAPIName; }
    const std::string& APIKey() const { return FAPIKey; }
    TNodeState NodeState() const { return FNodeState; }
    void SetNodeState(TNodeState v) { FNodeState = v; }
    bool HidePass() const { return FHidePass; }
    const std::string& WalletName() const { return FWalletName; }
    const std::string& WalletPassword() const { return FWalletPassword; }
    uint16_t ServerPort() const { return FServerPort; }
    uint16_t ClientPort() const { return FClientPort; }
    uint16_t WebServerPort() const { return FWebServerPort; }
    const std::string& StaticIP() const { return FStaticIP; }

    // The settings. Read-only outside this class, except FNodeState. Written on
    // the main thread only (start-up and the handler's network switch); other
    // threads read them without a lock.
    TNET FTypeNet = TNET::MAINNET;
    TStrings FConnectTo;  // the first entry is the upstream node
    TStrings FApprovedConnections;
    bool FServer = false;  // run the HTTP interface
    std::string FAPIName;
    std::string FAPIKey;
    std::atomic<TNodeState> FNodeState{TNodeState::Validator};
    bool FHidePass = false;
    std::string FWalletName;
    std::string FWalletPassword;  // always the clear text; never logged
    uint16_t FServerPort = 0;
    uint16_t FClientPort = 0;
    uint16_t FWebServerPort = 0;
    std::string FStaticIP;

private:
    bool ReadConfig();
    bool ReadSettings(const std::string& text);
    bool WriteConfig(const std::string& PassInFile) const;
    bool WriteDefaultFile() const;
    // Every setting but the password-hiding flag to the values of a fresh
    // installation on `net`, with these ports.
    void SetDefaults(TNET net, uint16_t serverPort, uint16_t clientPort, uint16_t webServerPort);
    void CreateFolders() const;
    std::string HidePassword() const;
    std::string RevealPassword() const;
    // The texts written for the network and the node state: their names, or the
    // text as read when it named none.
    std::string TypeNetText() const;
    std::string NodeStateText() const;

    std::string FTypeNetRead;
    std::string FNodeStateRead;
    // ConnectTo read empty and holds the default only in memory: a rewrite
    // writes it empty, as it was read.
    bool FConnectToDefaulted = false;
    // The last reading of an existing file failed: no rewrite may replace it.
    bool FFileUnreadable = false;
    // The file as last read holds a non-empty password in clear text.
    bool FClearPassInFile = false;
};

// The one configuration object, created by the application core.
extern std::unique_ptr<TConfig> Config;
