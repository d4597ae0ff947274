#include "facade/ParsedKey.h"

#include <exception>

#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/Logs.h"

namespace {

// The procedure name and the text RSADecrypt logs its failures under.
constexpr const char* kDecrypt = "RSADecrypt: ";

void LogFailure(const std::string& AWhat) { CryptoCoreLog.DoError(kDecrypt, "procedureError " + AWhat); }

}  // namespace

TParsedKey::TParsedKey(const TPublicKey& AKey) : FBytes(AKey) {
    try {
        RSAPublicKeyFromBytes(FBytes.View(), FForm);
        FParsed = true;
    } catch (const std::exception& e) {
        FError = e.what();
    } catch (...) {
        FError = "unknown failure";
    }
}

TParsedKey::~TParsedKey() { RSAPublicKeyFree(FForm); }

TBytes TParsedKey::Open(TByteView ASignature) const {
    if (!FParsed) {
        LogFailure(FError);
        return {};
    }
    try {
        return RSAPublicDecrypt(FForm, ASignature);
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
