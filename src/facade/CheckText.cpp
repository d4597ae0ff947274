#include "facade/CheckText.h"

#include <cmath>
#include <exception>

#include "AppCore/Logs.h"
#include "chain/AccountBlock.h"
#include "chain/CommissionChain.h"
#include "chain/MainBlock.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensBlock.h"
#include "chain/TransferBlock.h"
#include "chain/VotingResultChain.h"

namespace {

// Replaces the raw field text that follows ALabel in AText (from AFrom on)
// with its log form; the position after it.
size_t EscapeAfter(std::string& AText, const std::string& ALabel, const std::string& ARaw, size_t AFrom) {
    const size_t at = AText.find(ALabel, AFrom);
    // The raw text must stand directly after the label; otherwise nothing is replaced and the
    // search position stays where it was.
    if (at == std::string::npos || AText.compare(at + ALabel.size(), ARaw.size(), ARaw) != 0) return AFrom;
    const std::string safe = EscapeForLog(ARaw);
    AText.replace(at + ALabel.size(), ARaw.size(), safe);
    // Counted with the escaped length, which may differ from the raw one, so the next search
    // starts behind the replaced field.
    return at + ALabel.size() + safe.size();
}

// AValue in decimal, padded with leading zeros to AWidth digits (printf's
// "%0<AWidth>llu").
void AppendDecimal(std::string& AText, unsigned long long AValue, size_t AWidth) {
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + AValue % 10);
        AValue /= 10;
    } while (AValue != 0);
    if (n < AWidth) AText.append(AWidth - n, '0');
    while (n > 0) AText += digits[--n];
}

template <class TBlock>
const TBlock* As(const TBaseBlock& ABlock) {
    return dynamic_cast<const TBlock*>(&ABlock);
}

}  // namespace

std::string CheckProgressLine(uint64_t AIndex, uint64_t AEnd) {
    if (AEnd == 0) return {};
    const float percent = static_cast<float>(static_cast<double>(AIndex) / static_cast<double>(AEnd) * 100.0);
    // The percent in hundredths (or wholes) as printf's "%.2f" ("%.0f")
    // gives it: the float's exact value, rounded half to even.
    const bool done = AIndex >= AEnd;
    const double scaled = done ? static_cast<double>(percent) : static_cast<double>(percent) * 100.0;
    const auto units = static_cast<unsigned long long>(std::nearbyint(scaled));
    // Composed by hand: the check writes one line per block, and printf's
    // format parsing costs more than the rest of the line.
    std::string text = "CheckBlocks: ";
    text.reserve(64);
    AppendDecimal(text, AIndex, 4);
    text += '/';
    AppendDecimal(text, AEnd, 4);
    text += ' ';
    if (done) {
        AppendDecimal(text, units, 1);
        text += "%  \n";
    } else {
        AppendDecimal(text, units / 100, 1);
        text += '.';
        AppendDecimal(text, units % 100, 2);
        text += "%  \r";
    }
    return text;
}

std::string BlockLogString(const TBaseBlock& ABlock) {
    // The header's kind chooses the class and As checks it, so a block whose class does not match
    // its kind gives an empty text. There is no default case, which lets a compiler warn when a
    // new kind is not listed.
    switch (ABlock.Header.TypeBlock) {
        case TTypesChain::Accounts:
            if (const auto* b = As<TAccountBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::Tokens:
            if (const auto* b = As<TTokensBlockV0>(ABlock)) {
                std::string text = b->GetString();
                const TTokensInfoV0& t = b->Trx.TokensInfo;
                // The label must match the text of GetString exactly, or the name stays unescaped;
                // the service label below has a space after the colon and this one has none.
                // Starting the symbol's search at next keeps a label inside the name from being
                // taken for the real one.
                const size_t next = EscapeAfter(text, "\r\nName:", t.Name.ToString(), 0);
                EscapeAfter(text, "\r\nSymbol:", t.Symbol.ToString(), next);
                return text;
            }
            break;
        case TTypesChain::Transfers:
            if (const auto* b = As<TTransferBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::MultiSigns:
            if (const auto* b = As<TMultiSignBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::VotingResults:
            if (const auto* b = As<TVotingResultBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::Commissions:
            if (const auto* b = As<TCommissionBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::Mining:
            if (const auto* b = As<TMiningBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::Service:
            if (const auto* b = As<TServiceBlockV0>(ABlock)) {
                std::string text = b->GetString();
                EscapeAfter(text, "\r\nName: ", b->Trx.ServiceInfo.Name.ToString(), 0);
                return text;
            }
            break;
        case TTypesChain::ServiceResult:
            if (const auto* b = As<TServiceResultBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::Mined:
            if (const auto* b = As<TMinedBlockV0>(ABlock)) return b->GetString();
            break;
        case TTypesChain::Main:
        case TTypesChain::VoteRequest:
        case TTypesChain::FastIndex: break;
    }
    return {};
}

std::string MainBlockCheckText(const TLinkChain& ALinkChain, const TBaseBlock* AMain) {
    if (!AMain) return {};
    std::string text = AMain->Header.LogText() + "\r\n";
    if (AMain->Header.VersionData > 1) return text;
    // The record is parsed from the block's bytes rather than reached by a cast, so AMain need not
    // be of the main block class. If parsing fails, the header text is all that is given.
    const auto trx = TMainTrxV0::FromBytes(AMain->GetDataWithoutHeader());
    if (!trx) return text;
    const TMainInfoV0& m = trx->MainInfo;
    const auto kind = static_cast<TTypesChain>(m.IDChain);
    text += "Chain: " + TypesChainToStr(kind) + " idblock: " + std::to_string(m.IDBlock) +
            " hash:" + m.HashBlock.ToString();
    if (kind == TTypesChain::VoteRequest) return text + "VoteRequest";
    // A negative number would become a huge one in the unsigned conversion below.
    if (m.IDBlock < 0) return text;
    try {
        // A null block adds nothing. If the read or the block's text throws, text still holds the
        // header and record parts, because the append comes last.
        if (const auto block = ALinkChain.GetBlock(kind, static_cast<uint64_t>(m.IDBlock)))
            text += BlockLogString(*block);
    } catch (const std::exception&) {
        // The failure lines show what could be read.
    }
    return text;
}
