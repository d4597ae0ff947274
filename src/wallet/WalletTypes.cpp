#include "wallet/WalletTypes.h"

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/SeedPhrase.h"
#include "AppCore/CryptoCore/Sha256.h"

TWallet TWallet::Create() {
    TWallet w;
    const TBytes priv = RSAGenPrivateKey();
    w.PrivKey = TPrivateKey::FromBytes(priv);
    w.PubKey = TPublicKey::FromBytes(RSAGetPublicKey(w.PrivKey.View()));
    return w;
}

THash TWallet::GetAddress() const { return Sha256Hash(PubKey.View()); }

std::string TWallet::GetWords() const { return JoinStrings(GenerateWordsOnPK(PrivKey.View()), " "); }

bool TWallet::CheckWords(const TStrings& Data) {
    if (Data.size() != SeedWordCount) return false;
    for (const std::string& word : Data) {
        const std::string w = TrimText(word);
        if (w.empty() || SearchInBIP39(w) < 0) return false;
    }
    return CheckWordsForCorrectness(Data);
}

bool TWallet::SetWords(std::string_view AArgs) {
    const TStrings pieces = SplitWords(AArgs);
    if (!CheckWords(pieces)) return false;
    const TBytes priv = GeneratePKOnWords(pieces);
    if (priv.empty()) return false;
    const TBytes pub = RSAGetPublicKey(priv);
    if (pub.empty()) return false;
    PrivKey = TPrivateKey::FromBytes(priv);
    PubKey = TPublicKey::FromBytes(pub);
    return true;
}

TBytes TWallet::ToBytes() const { return ToBytesOf(*this); }

bool TWallet::FromBytes(TByteView Bytes) {
    TWallet w;
    if (!FromBytesExact(Bytes, w)) return false;
    *this = w;
    return true;
}

TBytes operator+(const TWallet& w, TByteView b) {
    TBytes out = w.ToBytes();
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TBytes operator+(TByteView b, const TWallet& w) {
    TBytes out(b.begin(), b.end());
    const TBytes mine = w.ToBytes();
    out.insert(out.end(), mine.begin(), mine.end());
    return out;
}
