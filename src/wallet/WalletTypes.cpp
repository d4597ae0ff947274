/*
 * Makes, rebuilds, checks and serializes the key pair of a wallet. A pair comes from a new private
 * key, from seed words or from raw bytes; in the first two cases the public key is derived from
 * the private one. The address is a hash of the public key alone. SetWords and FromBytes finish
 * their checks before they change the record.
 */
#include "wallet/WalletTypes.h"

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/SecureBytes.h"
#include "AppCore/CryptoCore/SeedPhrase.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "platform/Wipe.h"

TWallet TWallet::Create() {
    TWallet w;
    const TSecureBytes priv(RSAGenPrivateKey());
    w.PrivKey = TPrivateKey::FromBytes(priv.View());
    w.PubKey = TPublicKey::FromBytes(RSAGetPublicKey(w.PrivKey.View()));
    return w;
}

THash TWallet::GetAddress() const { return Sha256Hash(PubKey.View()); }

bool TWallet::KeyPairSigns() const {
    if (PubKey.IsEmpty() || PrivKey.IsEmpty()) return false;
    // The digest of the address: any digest serves, and this one is the
    // same for every check of the wallet.
    const THash probe = Sha256Hash(GetAddress().View());
    // RSAEncrypt with the private key makes the signature, and RSADecrypt with the public key
    // recovers the digest to compare.
    const TBytes signature = RSAEncrypt(PrivKey.View(), probe.View());
    if (signature.empty()) return false;
    const TBytes checked = RSADecrypt(PubKey.View(), signature);
    // The size is tested first, so a short or empty result is never taken for a digest.
    return checked.size() == THash::Size && THash::FromBytes(checked) == probe;
}

std::string TWallet::GetWords() const {
    TStrings words = GenerateWordsOnPK(PrivKey.View());
    // Written once into a buffer of the final size, so no growth leaves an
    // unwiped copy behind; the single words are wiped here.
    size_t size = 0;
    // One blank goes before each word, the first included: "abc" and "de" need 4 + 3 = 7
    // characters.
    for (const std::string& word : words) size += 1 + word.size();
    std::string text;
    text.reserve(size);
    for (const std::string& word : words) text.append(" ").append(word);
    platform::WipeTexts(words);
    return text;
}

bool TWallet::CheckWords(const TStrings& Data) {
    if (Data.size() != SeedWordCount) return false;
    for (const std::string& word : Data) {
        const std::string w = TrimText(word);
        // A negative index means the word is not in the list.
        if (w.empty() || SearchInBIP39(w) < 0) return false;
    }
    // The check bits span the whole phrase, so this comes after each single word is known to be
    // valid.
    return CheckWordsForCorrectness(Data);
}

bool TWallet::SetWords(std::string_view AArgs) {
    const TStrings pieces = SplitWords(AArgs);
    if (!CheckWords(pieces)) return false;
    // Both keys are made in locals and assigned together at the end, so a failure cannot leave a
    // new private key beside an old public one.
    const TSecureBytes priv(GeneratePKOnWords(pieces));
    if (priv.View().empty()) return false;
    const TBytes pub = RSAGetPublicKey(priv.View());
    if (pub.empty()) return false;
    PrivKey = TPrivateKey::FromBytes(priv.View());
    PubKey = TPublicKey::FromBytes(pub);
    return true;
}

TBytes TWallet::ToBytes() const { return ToBytesOf(*this); }

bool TWallet::FromBytes(TByteView Bytes) {
    TWallet w;
    // Decoded into a temporary, which replaces the record only on success.
    if (!FromBytesExact(Bytes, w)) return false;
    *this = w;
    return true;
}

TBytes operator+(const TWallet& w, TByteView b) { return RecordThenBytes(w, b); }

TBytes operator+(TByteView b, const TWallet& w) { return BytesThenRecord(b, w); }
