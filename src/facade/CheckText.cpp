/*
 * Builds the console line that shows how far a check of the main chain has come, and the text that
 * describes one main block for the log. MainBlockCheckText writes the header and the record, then
 * fetches the block the record names and lets BlockLogString add that block's text. BlockLogString
 * picks the class by the header's kind and passes names and symbols through EscapeAfter, as these
 * are raw bytes inside an otherwise generated text. A block that does not fit or cannot be read
 * shortens the text.
 */
#include "facade/CheckText.h"

#include <cmath>
#include <cstdio>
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

template <class TBlock>
const TBlock* As(const TBaseBlock& ABlock) {
    return dynamic_cast<const TBlock*>(&ABlock);
}

}  // namespace

std::string CheckProgressLine(uint64_t AIndex, uint64_t AEnd) {
    // Avoids the division by zero below.
    if (AEnd == 0) return {};
    const float percent = static_cast<float>(static_cast<double>(AIndex) / static_cast<double>(AEnd) * 100.0);
    // The percent in hundredths (or wholes) as printf's "%.2f" ("%.0f")
    // gives it: the float's exact value, rounded half to even.
    const bool done = AIndex >= AEnd;
    // Working in whole hundredths lets integer division split the number: 1 of 3 gives 3333, shown
    // as 33.33, and 1 of 2000 gives 5, shown as 0.05 thanks to the two-digit padding. Rounding can
    // show 100.00 before the end, as for 99999 of 100000.
    const double scaled = done ? static_cast<double>(percent) : static_cast<double>(percent) * 100.0;
    const auto units = static_cast<unsigned long long>(std::nearbyint(scaled));
    const auto i = static_cast<unsigned long long>(AIndex), n = static_cast<unsigned long long>(AEnd);
    char text[96];
    const int len = done ? std::snprintf(text, sizeof text, "CheckBlocks: %04llu/%04llu %llu%%  \n", i, n, units)
                         : std::snprintf(text, sizeof text, "CheckBlocks: %04llu/%04llu %llu.%02llu%%  \r", i, n,
                                         units / 100, units % 100);
    return std::string(text, static_cast<size_t>(len));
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
