// The dump of one chain for display: every stored block of version 0 (and 1
// for main and transfer blocks) as (key, value) texts, its header's eight
// pairs first, then its kind's.
#include <cstdio>
#include <stdexcept>

#include "AppCore/CryptoCore/Base58.h"
#include "chain/AccountBlock.h"
#include "chain/AccountChain.h"
#include "chain/BlockText.h"
#include "chain/CommissionChain.h"
#include "chain/MainBlock.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "chain/VotingResultChain.h"
#include "facade/Amounts.h"
#include "facade/BlockChainInquiries.h"

namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

// How a kind shows times: the UTC date-time text "dd.mm.yyyy hh:nn:ss", the
// dotted "yyyy.mm.dd hh:nn:ss", or the signed number of seconds.
enum class TTimeForm { Date, Dotted, Integer };

// The Integer form cannot fail, but the two date forms throw when the helper gives an empty text.
// Nothing in Dump or GetDataFromChain catches that, so one block whose time has no date ends the
// whole dump and the rows gathered so far are lost.
std::string TimeText(int64_t ASeconds, TTimeForm AForm) {
    if (AForm == TTimeForm::Integer) return std::to_string(ASeconds);
    const std::string text = AForm == TTimeForm::Date ? UtcDateTimeText(ASeconds) : UnixSecondsToUtcText(ASeconds);
    if (text.empty()) throw std::runtime_error("the time " + std::to_string(ASeconds) + " has no date");
    return text;
}

// C's general form with 15 significant digits ("." as the separator: the
// node runs in the C locale).
std::string GeneralText(double AValue) {
    // The longest result is 22 characters (sign, 15 digits, point and an exponent such as e-308),
    // so 40 bytes always hold it. Trailing zeros are dropped, as in 2.50 shown as "2.5", and from
    // 1e15 up the text turns to exponent form: 1234567890123456 gives "1.23456789012346e+15".
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", AValue);
    return text;
}

// Writes one to four bytes by the size of the code point: the lead byte carries the top bits and
// each following byte six more. U+20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& AOut, uint32_t ACodePoint) {
    if (ACodePoint < 0x80) {
        AOut.push_back(static_cast<char>(ACodePoint));
    } else if (ACodePoint < 0x800) {
        AOut.push_back(static_cast<char>(0xC0 | (ACodePoint >> 6)));
        AOut.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
    } else if (ACodePoint < 0x10000) {
        AOut.push_back(static_cast<char>(0xE0 | (ACodePoint >> 12)));
        AOut.push_back(static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
    } else {
        AOut.push_back(static_cast<char>(0xF0 | (ACodePoint >> 18)));
        AOut.push_back(static_cast<char>(0x80 | ((ACodePoint >> 12) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
    }
}

// The bytes of a name or symbol decoded as UTF-8: every byte that starts no
// valid sequence becomes U+FFFD; zero padding stays as U+0000.
std::string DecodedText(const std::string& ARaw) {
    // The replacement of bad bytes happens in this decoding step; the loop below only joins UTF-16
    // units and encodes them again.
    const std::u16string units = StringToCharArray(ARaw);
    std::string out;
    // A first guess, not a limit: a single bad byte becomes U+FFFD, which takes three bytes in
    // UTF-8.
    out.reserve(ARaw.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t cp = units[i];
        // Two units that form a surrogate pair make one code point, and ++i consumes the second so
        // that it is not written again. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
        // test of i + 1 comes first because it guards the read of the next unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Unsigned(uint64_t AValue) { return UInt64Text(AValue); }
std::string Signed(int64_t AValue) { return std::to_string(AValue); }
// std::to_string takes the byte as an int, so 65 gives "65" and not the letter "A".
std::string Byte(uint8_t AValue) { return std::to_string(AValue); }

// The pairs of one kind's record.
void KindPairs(const TMainBlockV0& b, TPairs& p, TTokensChain&) {
    const TMainInfoV0& m = b.Trx.MainInfo;
    // The pairs are appended, since p already holds the header's eight pairs when Dump calls any
    // of these overloads.
    p.insert(p.end(),
             {{"IDChain", Byte(m.IDChain)}, {"IDBlock", Signed(m.IDBlock)}, {"HashBlock", m.HashBlock.ToString()}});
}
void KindPairs(const TAccountBlockV0& b, TPairs& p, TTokensChain&) {
    const TAccountInfoV0& a = b.Trx.AccountInfo;
    p.insert(p.end(), {{"PublicKey", a.PublicKey.ToString()}, {"Address", a.Address.ToString()}});
}
void KindPairs(const TTokensBlockV0& b, TPairs& p, TTokensChain&) {
    const TTokensInfoV0& t = b.Trx.TokensInfo;
    // The record holds its own decimals, so the volume needs no look-up in the tokens chain,
    // unlike a transfer's amount. The row ends up with two pairs keyed "UnixTime", the header's
    // and the record's, so a map in place of the pair list would lose one. Service, service result
    // and mined rows repeat that key too.
    p.insert(p.end(), {{"Owner", Unsigned(t.Owner)},
                       {"Name", DecodedText(t.Name.ToString())},
                       {"Symbol", DecodedText(t.Symbol.ToString())},
                       {"Decimals", Unsigned(t.Decimals)},
                       {"Volume", GeneralText(VolumeFromAmount(t.Volume, t.Decimals))},
                       {"TokenType", Byte(static_cast<uint8_t>(t.TokenType))},
                       {"UnixTime", TimeText(t.UnixTime, TTimeForm::Date)}});
}
void KindPairs(const TTransferBlockV0& b, TPairs& p, TTokensChain& ATokens) {
    const TTransferInfoV0& t = b.Trx.TransferInfo;
    // A sending time without a date becomes "-" and the row is kept, whereas TimeText would throw.
    // The header's time of the same block still goes through TimeText.
    const std::string sent = UtcDateTimeText(t.DateTimeUnix);
    // The amount is scaled by the decimals of the token it names, which is why every overload
    // takes the tokens chain. The pair keyed "TokenType" carries the token's ID.
    p.insert(p.end(), {{"DateTimeUnix", sent.empty() ? "-" : sent},
                       {"DirectFrom", Unsigned(t.DirectFrom)},
                       {"DirectTo", Unsigned(t.DirectTo)},
                       {"Amount", GeneralText(VolumeFromAmount(t.Amount, ATokens.GetTokenDecimals(t.TokenID)))},
                       {"TokenType", Unsigned(t.TokenID)}});
}
void KindPairs(const TMultiSignBlockV0& b, TPairs& p, TTokensChain&) {
    const TMultiSignInfoV0& m = b.Trx.MultiSignInfo;
    p.insert(p.end(),
             {{"ValID", Signed(m.ValID)}, {"BeginBlock", Signed(m.BeginBlock)}, {"EndBlock", Signed(m.EndBlock)}});
    // The number of pairs depends on the record: one for each signer's ID and one for each
    // signature byte. The indexes in the keys keep them apart, so byte 2 of signer 1 is
    // "SetValSignValSign 1 2".
    for (size_t j = 0; j < m.SetValSign.Items.size(); ++j) {
        const TValSign& e = m.SetValSign.Items[j];
        p.emplace_back("SetValSignValID " + std::to_string(j), Signed(e.ValID));
        for (size_t k = 0; k < e.Sign.Data.size(); ++k)
            p.emplace_back("SetValSignValSign " + std::to_string(j) + " " + std::to_string(k), Byte(e.Sign.Data[k]));
    }
    for (size_t l = 0; l < m.SignLastBlock.Data.size(); ++l)
        p.emplace_back("SignLastBlock " + std::to_string(l), Byte(m.SignLastBlock.Data[l]));
}
void KindPairs(const TVotingResultBlockV0& b, TPairs& p, TTokensChain&) {
    const TVotingResultInfoV0& v = b.Trx.VotingResultInfo;
    // VotingTime stays a plain number although this kind's header time is shown as a date. The
    // flag is shown as "-1" for true and "0" for false.
    p.insert(p.end(), {{"VotingID", Unsigned(v.VotingID)},
                       {"VotingTime", Signed(v.VotingTime)},
                       {"VotingOwnerID", Unsigned(v.VotingOwnerID)},
                       {"VotingOwnerResult", v.VotingOwnerResult ? "-1" : "0"}});
}
void KindPairs(const TCommissionBlockV0& b, TPairs& p, TTokensChain&) {
    const TCommissionInfoV0& c = b.Trx.CommissionInfo;
    // The commissions are the stored integers, not scaled by any decimals.
    p.insert(p.end(), {{"CommTransOrigCoin", Unsigned(c.CommTransOrigCoin)},
                       {"CommRecService", Unsigned(c.CommRecService)},
                       {"CommTransTokenInside", Unsigned(c.CommTransTokenInside)},
                       {"CommCreateToken", Unsigned(c.CommCreateToken)},
                       {"CommCreateService", Unsigned(c.CommCreateService)}});
}
void KindPairs(const TMiningBlockV0& b, TPairs& p, TTokensChain&) {
    p.emplace_back("OwnerID", Unsigned(b.Trx.MiningInfo.OwnerID));
}
void KindPairs(const TServiceBlockV0& b, TPairs& p, TTokensChain&) {
    const TServiceInfoV0& s = b.Trx.ServiceInfo;
    p.insert(p.end(), {{"Owner", Unsigned(s.Owner)},
                       {"Name", DecodedText(s.Name.ToString())},
                       {"UnixTime", TimeText(s.UnixTime, TTimeForm::Dotted)}});
}
void KindPairs(const TServiceResultBlockV0& b, TPairs& p, TTokensChain&) {
    const TServiceResultInfoV0& r = b.Trx.ServiceResultInfo;
    std::string data;
    data.reserve(3 * r.Data.size());
    for (uint8_t byte : r.Data) {
        // Three digits and the closing zero fill the buffer exactly, as a byte is at most 255. The
        // fixed width lets a reader split the joined text without separators: bytes 7 and 255 give
        // "007255".
        char digits[4];
        std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(byte));
        data += digits;
    }
    // The time is the header's again, in the same integer form that Dump used for the header pair.
    p.insert(p.end(), {{"Service", Unsigned(r.ID)}, {"Data", data}, {"UnixTime", Signed(b.Header.UnixTime)}});
}
void KindPairs(const TMinedBlockV0& b, TPairs& p, TTokensChain&) {
    const TMinedInfoV0& m = b.Trx.MinedInfo;
    // The first time repeats the header's in the dotted form; DateTime comes from the record and
    // uses the other date form, so one row mixes both.
    p.insert(p.end(), {{"UnixTime", TimeText(b.Header.UnixTime, TTimeForm::Dotted)},
                       {"IDWitness", Unsigned(m.IDWitness)},
                       {"DateTime", TimeText(m.DateTime, TTimeForm::Date)}});
}

// Every listed block of AChain, whose version-0 class is TBlock.
template <class TBlock>
void Dump(TBaseChain& AChain, TTimeForm AForm, bool AVersionOne, TTokensChain& ATokens,
          std::vector<TPairs>& AResult) {
    // This is the number of the last block, not a count, so the loop includes it. It is read once,
    // and blocks added during the dump are not shown.
    const uint64_t last = AChain.GetLastBlockID();
    for (uint64_t n = 0; n <= last; ++n) {
        const auto block = AChain.GetBlock(n);
        // Blocks that cannot be had, have another version or are not a TBlock are skipped without
        // a row. A row's position is therefore not its block number; the "ID" pair is.
        if (!block) continue;
        const THeader& h = block->Header;
        if (h.VersionData != 0 && !(AVersionOne && h.VersionData == 1)) continue;
        // The owner's signature and the kind's fields are in TBlock, not in the base class, so the
        // cast must succeed before any pair is built. b points into block and is valid only within
        // this pass of the loop.
        const auto* b = dynamic_cast<const TBlock*>(block.get());
        if (!b) continue;
        TPairs pairs = {{"ID", Unsigned(h.IDBlock)},
                        {"TypeBlock", Byte(static_cast<uint8_t>(h.TypeBlock))},
                        {"VersionData", Byte(h.VersionData)},
                        {"CurrentHash", h.CurrentHash.ToString()},
                        {"UnixTime", TimeText(h.UnixTime, AForm)},
                        {"WitnessID", Unsigned(h.WitnessID)},
                        {"Sign", h.Sign.ToString()},
                        {"OwnerSign", b->Trx.OwnerSign.ToString()}};
        // The static type TBlock picks the overload at compile time, so a new kind needs its own
        // KindPairs before Dump can be used for it.
        KindPairs(*b, pairs, ATokens);
        AResult.push_back(std::move(pairs));
    }
}

}  // namespace

// Builds the whole chain's dump in memory, one row per listed block in rising block order.
std::vector<std::vector<std::pair<std::string, std::string>>> TBlockChainInquiries::GetDataFromChain(int32_t i) {
    std::vector<TPairs> result;
    TTokensChain& tokens = *TokensChain;
    switch (i) {
        // Each case ties a chain to its block class, the time form of its header and whether
        // version 1 is listed. The class must be the one the chain stores, or the cast in Dump
        // fails for each block and the result is empty.
        case 0: Dump<TMainBlockV0>(*MainChain, TTimeForm::Date, true, tokens, result); break;
        case 1: Dump<TAccountBlockV0>(*AccountsChain, TTimeForm::Date, false, tokens, result); break;
        case 2: Dump<TTokensBlockV0>(*TokensChain, TTimeForm::Date, false, tokens, result); break;
        case 3: Dump<TTransferBlockV0>(*TransferChain, TTimeForm::Date, true, tokens, result); break;
        case 4: Dump<TMultiSignBlockV0>(*MultiSignChain, TTimeForm::Integer, false, tokens, result); break;
        case 5: Dump<TVotingResultBlockV0>(*VotingResultChain, TTimeForm::Date, false, tokens, result); break;
        case 6: Dump<TCommissionBlockV0>(*CommissionChain, TTimeForm::Integer, false, tokens, result); break;
        case 8: Dump<TMiningBlockV0>(*MiningChain, TTimeForm::Dotted, false, tokens, result); break;
        case 10: Dump<TServiceBlockV0>(*ServiceChain, TTimeForm::Dotted, false, tokens, result); break;
        case 11: Dump<TServiceResultBlockV0>(*ServiceResultChain, TTimeForm::Integer, false, tokens, result); break;
        case 12: Dump<TMinedBlockV0>(*MinedChain, TTimeForm::Dotted, false, tokens, result); break;
        // An unknown number gives an empty list, which a caller cannot tell from a chain with no
        // listed blocks.
        default: break;  // VoteRequest, FastIndex and values naming no chain
    }
    return result;
}
