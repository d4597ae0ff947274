/*
 * Loads a key pair from a two-line text and hands it on only when the two keys belong together.
 * ReadDefaultKeys checks the path and its permissions, reads the whole file and passes the text to
 * KeyPairFromText, which cuts out the lines with LineOf and derives the public key anew. Every
 * failure ends in an empty pair, so an empty PrK is the sign of failure.
 */
#include "consensus/DefaultKeys.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppCore/Logs.h"

namespace {
constexpr const char* ProcName = "TConsensusCore2.ReadDefaultKeys";

// Gives the line at APos and moves APos past its newline. With "ab\r\ncd" the first call gives
// "ab" and sets APos to 4, the second gives "cd" and sets it to 6; further calls give empty lines.
// The result points into AText, which must outlive it.
std::string_view LineOf(std::string_view AText, size_t& APos) {
    const size_t end = AText.find('\n', APos);
    std::string_view line = AText.substr(APos, end == std::string_view::npos ? std::string_view::npos : end - APos);
    APos = end == std::string_view::npos ? AText.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}
}  // namespace

TKeyPair KeyPairFromText(const std::string& AText) {
    size_t pos = 0;
    const std::string_view first = LineOf(AText, pos);
    const std::string_view second = LineOf(AText, pos);
    TKeyPair pair;
    pair.PrK = TPrivKey::FromString(first);
    pair.PbK = TPubKey2::FromString(second);
    TPubKey2 own;
    if (!pair.PrK.IsEmpty()) own.GetPbK(pair.PrK.PrivKey);
    if (pair.PrK.IsEmpty() || pair.PbK.IsEmpty() || !(own == pair.PbK)) return {};
    return pair;
}

TKeyPair ReadDefaultKeys(const std::string& AFolder) {
    if (AFolder.empty()) return {};
    namespace fs = std::filesystem;
    const fs::path path = fs::path(AFolder) / DefaultKeysFileName;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return {};
    const auto open = fs::perms::group_all | fs::perms::others_all;
    // One bit for group or others is enough to refuse the file: 0640 leaves 0040 after the mask,
    // 0600 leaves nothing.
    if ((status.permissions() & open) != fs::perms::none) {
        ConsensusLog.DoError(ProcName, "ERROR: the key file is open to others and is ignored");
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        ConsensusLog.DoError(ProcName, "ERROR: the key file cannot be read and is ignored");
        return {};
    }
    TKeyPair pair = KeyPairFromText(content);
    std::fill(content.begin(), content.end(), '\0');
    if (pair.PrK.IsEmpty()) ConsensusLog.DoError(ProcName, "ERROR: the key file holds no key pair and is ignored");
    return pair;
}
