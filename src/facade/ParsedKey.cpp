#include "facade/ParsedKey.h"

#include <exception>

#include "AppCore/Logs.h"

namespace {

// The procedure name and the text RSADecrypt logs its failures under.
constexpr const char* kDecrypt = "RSADecrypt: ";

void LogFailure(const std::string& AWhat) { CryptoCoreLog.DoError(kDecrypt, "procedureError " + AWhat); }

}  // namespace

TParsedKey::TParsedKey(const TPublicKey& AKey)
    : FBytes(AKey), FForm(TRSAPublicKeyContext::FromBytes(FBytes.View())) {}

TBytes TParsedKey::Open(TByteView ASignature) const {
    // A key whose bytes did not read raises their reading error here, as
    // RSADecrypt does on the bytes.
    try {
        return FForm.Decrypt(ASignature);
    } catch (const std::exception& e) {
        LogFailure(e.what());
    } catch (...) {
        LogFailure("unknown failure");
    }
    return {};
}

bool DigestOpens(const TParsedKey& AKey, const THash& ADigest, const TSignedHash& ASign) {
    const TBytes recovered = AKey.Open(ASign.View());
    return recovered.size() == THash::Size && THash::FromBytes(recovered) == ADigest;
}
