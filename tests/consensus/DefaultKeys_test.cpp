// The default key pair read from the configuration folder.
#include <filesystem>
#include <fstream>

#include "AppCore/Paths.h"
#include "EngineFakes.h"
#include "consensus/DefaultKeys.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Writes the file anew and then sets its mode. The permissions replace the former ones completely,
// so a read bit for others from one row does not carry over to the next.
void WriteKeys(const fs::path& AFolder, const std::string& AText, fs::perms AMode) {
    const fs::path file = AFolder / DefaultKeysFileName;
    std::ofstream(file, std::ios::binary) << AText;
    fs::permissions(file, AMode);
}

class DefaultKeys : public EngineTest {};

}  // namespace

TEST_F(DefaultKeys, OnlyAPrivateFileWithAMatchingPairIsTaken) {
    TempFolder folder;
    // The file holds the private key on its first line and the public key on its second.
    const std::string good = OwnKeys().PrK.ToString() + "\n" + OwnKeys().PbK.ToString() + "\n";
    TPubKey2 other;
    other.Data = OwnKeys().PbK.Data;
    // One flipped bit keeps the key's length and form, so the text still parses but no longer
    // belongs to the private key.
    other.Data[20] ^= 1;
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    const struct {
        const char* name;
        std::string text;
        fs::perms mode;
        bool taken;
    } rows[] = {
        {"pair, owner only", good, owner, true},
        {"pair with CR LF", OwnKeys().PrK.ToString() + "\r\n" + OwnKeys().PbK.ToString(), owner, true},
        {"readable by others", good, owner | fs::perms::others_read, false},
        {"readable by the group", good, owner | fs::perms::group_read, false},
        {"public key of another pair", OwnKeys().PrK.ToString() + "\n" + other.ToString() + "\n", owner, false},
        {"private key alone", OwnKeys().PrK.ToString() + "\n", owner, false},
        {"not hex", "0xzz\n0xzz\n", owner, false},
    };
    // The rows share one file and one folder. A refusal shows as an empty private key, and the
    // public key must not come through on its own either.
    for (const auto& row : rows) {
        WriteKeys(folder.path, row.text, row.mode);
        const TKeyPair pair = ReadDefaultKeys(folder.path.string());
        EXPECT_EQ(!pair.PrK.IsEmpty(), row.taken) << row.name;
        EXPECT_EQ(pair.PbK == OwnKeys().PbK, row.taken) << row.name;
    }
    fs::remove(folder.path / DefaultKeysFileName);
    EXPECT_TRUE(ReadDefaultKeys(folder.path.string()).PrK.IsEmpty());
    EXPECT_TRUE(ReadDefaultKeys("").PrK.IsEmpty());
}

TEST_F(DefaultKeys, EngineSignsWithTheDefaultPairUntilActivation) {
    TempFolder work;
    fs::create_directories(work.path / ".config");
    WriteKeys(work.path / ".config", OwnKeys().PrK.ToString() + "\n" + OwnKeys().PbK.ToString() + "\n",
              fs::perms::owner_read | fs::perms::owner_write);
    // WorkPath is a global and the engines read their keys while they are being built. It points
    // to the test folder only around the two constructors and is put back before the checks, so
    // later tests see the old value.
    const std::string saved = WorkPath;
    WorkPath = work.path.string();
    TConsensusCore2 withKeys(Parts(), config);
    // The first engine already holds its pair in memory; only the second one meets a missing file.
    fs::remove(work.path / ".config" / DefaultKeysFileName);
    TConsensusCore2 without(Parts(), config);
    WorkPath = saved;
    EXPECT_EQ(withKeys.PubKey(), OwnKeys().PbK);
    EXPECT_TRUE(withKeys.NetPacketPing(1.0).CheckSignRequired(OwnKeys().PbK));
    EXPECT_TRUE(without.PrivKey().IsEmpty());
    // Without a private key there is nothing to sign with, so the engine gives an empty packet
    // rather than an unsigned one.
    EXPECT_TRUE(without.NetPacketPing(1.0).IsEmpty());
}
