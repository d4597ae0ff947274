/*
 * Stores each wallet as an enciphered file named after its address, beside a list file that gives
 * the order. The constructor loads the list into the shared TWalletList; after that, saving and
 * removing write the list file first and then update the shared copy. Saving writes the wallet
 * file before the list, and removing goes the other way round, so an interruption between the
 * steps leaves at most an unlisted file. Opening and recovering decipher a file and judge the
 * password by whether the keys fit. Errors are logged and returned as an empty wallet or false.
 */
#include "wallet/WalletsFileHandler.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppCore/CryptoCore/Base58.h"
#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/FileCipher.h"
#include "AppCore/CryptoCore/SecureBytes.h"
#include "AppCore/Logs.h"
#include "AppCore/Paths.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kListFileName = "Wallets";
// Base58 text of 32 bytes has at most 44 characters.
constexpr size_t kMaxAddressText = 44;
constexpr std::string_view kBase58Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Reads at most `limit` + 1 bytes, so that a longer file shows as too long
// without being read whole. False, with the system's message, when the file
// cannot be read.
bool ReadFileUpTo(const std::string& path, size_t limit, TBytes& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // With a limit of 520 the buffer holds 521 bytes: a 600-byte file gives 521, which fails the
    // callers' test for exactly 520.
    out.assign(limit + 1, 0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A file shorter than the buffer sets the end and fail bits but not the bad bit, so only a
    // real read error is caught here.
    if (in.bad()) {
        error = path + ": read failed";
        return false;
    }
    // Cuts the zero filling back to the bytes actually read.
    out.resize(static_cast<size_t>(in.gcount()));
    return true;
}

// Lines end at CR LF, LF or CR; a break at the very end opens no new line.
TStrings SplitLines(std::string_view text) {
    TStrings lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // Takes CR LF as one break: "A\r\nB\n" gives "A" and "B". Two breaks in a row, as in
        // "A\n\nB", still give an empty line between them.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

}  // namespace

bool IsWalletAddressText(std::string_view Name) {
    // The length is limited before decoding, so a long text costs no Base58 work.
    if (Name.empty() || Name.size() > kMaxAddressText) return false;
    if (Name.find_first_not_of(kBase58Alphabet) != std::string_view::npos) return false;
    // The right alphabet and length are not enough; the text must decode to exactly the size of a
    // hash.
    return BytesDecodeBase58(Name).size() == THash::Size;
}

TWalletsFileHandler::TWalletsFileHandler(TWalletList& AWallets) : StringList(AWallets) {
    // Held for the whole load, as in saving and removing, because the list file and the shared
    // list are handled together.
    std::lock_guard lock(FCSFileListWallets);
    try {
        const std::shared_ptr<IBasePaths> paths = Paths.load();
        FFolder = paths ? paths->GetPathCryptoContainer() : std::string();
        // Path is still empty at this point, and TrySaveNewWallet later refuses to store anything
        // when it finds it so.
        if (FFolder.empty()) throw std::runtime_error("No wallet folder");
        Path = (fs::path(FFolder) / kListFileName).string();
        // Replacements a kill interrupted leave enciphered wallets behind.
        for (const std::string& name : platform::RemoveLeftoverTempFiles(FFolder))
            WalletCoreLog.DoAlert("TWalletsFileHandler.Create: ", "removed the unfinished file " + EscapeForLog(name));
        std::error_code ec;
        if (fs::exists(Path, ec)) {
            std::ifstream in(Path, std::ios::binary);
            if (!in) throw std::runtime_error(Path + ": " + std::strerror(errno));
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) throw std::runtime_error(Path + ": read failed");
            StringList.Assign(SplitLines(text));
        } else {
            std::string error;
            // On the first run an empty list file is made, readable and writable by its owner
            // only.
            if (!platform::WriteFileAtomic(Path, std::string_view(), 0600, &error)) throw std::runtime_error(error);
        }
    } catch (const std::exception& e) {
        // A failed load does not leave the constructor as an exception; the handler exists, and
        // the shared list keeps what it held.
        WalletCoreLog.DoError("TWalletsFileHandler.Create: ", e.what());
    }
}

// Both callers hold FCSFileListWallets, so the items they copied and changed cannot be outdated by
// another save or removal.
bool TWalletsFileHandler::WriteList(const TStrings& Items, std::string& error) {
    // The shared list changes only after the file is written; on failure both keep the old
    // entries.
    if (!platform::WriteFileAtomic(Path, TWalletList::TextOf(Items), 0600, &error)) return false;
    StringList.Assign(Items);
    return true;
}

bool TWalletsFileHandler::TrySaveNewWallet(const TWallet& AWallet, std::string_view APassword) {
    std::lock_guard lock(FCSFileListWallets);
    try {
        if (AWallet.PubKey.IsEmpty() || AWallet.PrivKey.IsEmpty()) {
            WalletCoreLog.DoError("TWalletsFileHandler.TrySaveNewWallet: ", "The wallet holds no key pair");
            return false;
        }
        // A key that cannot sign never replaces a stored wallet of its address.
        if (!AWallet.KeyPairSigns()) {
            WalletCoreLog.DoError("TWalletsFileHandler.TrySaveNewWallet: ",
                                  "The key pair of the wallet does not sign; nothing is stored");
            return false;
        }
        if (Path.empty()) throw std::runtime_error("No wallet folder");
        const std::string addr = AWallet.GetAddress().ToString();
        const std::string file = (fs::path(FFolder) / addr).string();

        // The file first: an address is never listed without its file.
        std::string error;
        // The enciphered data has the same 520 bytes as the record. Any other size counts as a
        // failure, and the file is not touched.
        const TBytes data = EncryptData(TSecureBytes(AWallet.ToBytes()).View(), APassword);
        if (data.size() != TWallet::Size) {
            error = "the wallet could not be enciphered";
        } else if (platform::WriteFileAtomic(file, data, 0600, &error)) {
            // From here on an empty error text stands for success, so the text is reset after a
            // good write.
            error.clear();
        }
        if (!error.empty()) {
            WalletCoreLog.DoError("TWalletsFileHandler.SaveWalletToFile: ", "addr: " + addr + " ERROR: " + error);
            return false;
        }

        // A re-saved address moves to the end of the list.
        TStrings items = StringList.Items();
        // Erasing first also prevents duplicates: saving A into A, B, C gives B, C, A.
        std::erase(items, addr);
        items.push_back(addr);
        // If this fails, the new wallet file stays in the folder unlisted. It can still be opened
        // by its address, since opening does not consult the list, and saving it again lists it.
        if (!WriteList(items, error)) throw std::runtime_error(error);
        return true;
    } catch (const std::exception& e) {
        WalletCoreLog.DoError("TWalletsFileHandler.TrySaveNewWallet: ", e.what());
        return false;
    }
}

TWallet TWalletsFileHandler::OpenWalletFromFile(std::string_view AWalletName, std::string_view APassword) {
    TWallet result;
    // A blank name means no wallet was asked for; it gives the empty wallet without a log entry.
    if (TrimText(AWalletName).empty()) return result;
    try {
        // Must come before the path is built, because the name is joined to the folder as it
        // stands.
        if (!IsWalletAddressText(AWalletName)) throw std::runtime_error("Not a wallet address");
        if (FFolder.empty()) throw std::runtime_error("No wallet folder");
        const std::string file = (fs::path(FFolder) / AWalletName).string();
        TBytes bytes;
        std::string error;
        if (!ReadFileUpTo(file, TWallet::Size, bytes, error)) throw std::runtime_error(error);
        if (bytes.size() != TWallet::Size) return result;  // not a wallet file: no wallet, like a wrong password
        TWallet w;
        // If the deciphered bytes are not exactly 520, w stays zero and the address test below
        // rejects it.
        w.FromBytes(TSecureBytes(DecryptData(bytes, APassword)).View());
        // This is the password test: a wrong password gives other public-key bytes, whose hash
        // does not match the name.
        if (w.GetAddress() == THash::FromString(AWalletName)) result = w;
    } catch (const std::exception& e) {
        WalletCoreLog.DoError("TWalletsFileHandler.OpenWalletFromFile: ",
                              "AWalletName: " + EscapeForLog(AWalletName) + " ERROR: " + e.what());
        result.Clear();
    }
    return result;
}

TWallet TWalletsFileHandler::TryOpenWallet(std::string_view AWallet, std::string_view Password) {
    try {
        return OpenWalletFromFile(AWallet, Password);
    } catch (const std::exception& e) {
        WalletCoreLog.DoError("TWalletsFileHandler.TryOpenWallet: ",
                              "AWallet: " + EscapeForLog(AWallet) + " ERROR: " + e.what());
        return TWallet{};
    }
}

bool TWalletsFileHandler::TryRecover(const std::string& APathFile, std::string_view APassword) {
    try {
        TBytes bytes;
        std::string error;
        if (!ReadFileUpTo(APathFile, TWallet::Size, bytes, error)) throw std::runtime_error(error);
        if (bytes.size() != TWallet::Size) throw std::runtime_error(APathFile + ": not a wallet file");
        TWallet w;
        // As in opening, a wrong length leaves w zero, and the check that follows refuses it.
        w.FromBytes(TSecureBytes(DecryptData(bytes, APassword)).View());
        // Nothing in the file tells a wrong password; the deciphered key pair
        // must hold together (and, when saved, sign).
        const TBytes pub = w.PrivKey.IsEmpty() ? TBytes() : RSAGetPublicKey(w.PrivKey.View());
        // The public key is derived again from the private key and must equal the stored one. An
        // empty private key gives an empty result, which fails on its size.
        if (pub.size() != TPublicKey::Size || TPublicKey::FromBytes(pub) != w.PubKey)
            throw std::runtime_error(APathFile + ": no wallet under this password");
        // TrySaveNewWallet takes the list lock itself, so none is held here. The stored file is
        // named after the wallet's address, not after the source file, and is enciphered with the
        // same password.
        return TrySaveNewWallet(w, APassword);
    } catch (const std::exception& e) {
        WalletCoreLog.DoError("TWalletsFileHandler.TryRecover: ", EscapeForLog(e.what()));
        return false;
    }
}

void TWalletsFileHandler::RemoveWallet(std::string_view AWalletHash) {
    const std::string name(AWalletHash);
    if (TrimText(name).empty()) return;
    std::lock_guard lock(FCSFileListWallets);
    try {
        // The list first, then the file: nothing listed is left without a file.
        TStrings items = StringList.Items();
        // The comparison is exact, unlike TWalletList::Contains, which ignores letter case. A name
        // that is not listed skips the rewrite but still goes on to the file removal.
        if (std::erase(items, name) != 0) {
            std::string error;
            if (!WriteList(items, error)) {
                const std::string file = (fs::path(FFolder) / name).string();
                WalletCoreLog.DoError("TWalletsFileHandler.RemoveOldCC: ",
                                      "APaths: " + EscapeForLog(file) + " ERROR: " + error);
                // With the old list still in force, the wallet file must stay, or a listed address
                // would have no file.
                return;
            }
        }
        // Checked after the list step, so a damaged entry can be dropped from the list while its
        // text is never used to delete a file.
        if (!IsWalletAddressText(name)) throw std::runtime_error("Not a wallet address");
        const std::string file = (fs::path(FFolder) / name).string();
        std::error_code ec;
        // A file that is already gone returns false without an error code and counts as removed.
        if (!fs::remove(file, ec) && ec) throw std::runtime_error(file + ": " + ec.message());
        std::string error;
        // Deleting a file changes the folder, so it is the folder that is synced.
        if (!platform::SyncFolder(FFolder, &error)) throw std::runtime_error(error);
    } catch (const std::exception& e) {
        WalletCoreLog.DoError("TWalletsFileHandler.RemoveWallet: ",
                              "AWalletHash: " + EscapeForLog(name) + " ERROR: " + e.what());
    }
}
