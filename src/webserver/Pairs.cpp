/*
 * Writes header lines and reads a request's arguments out of query text or a JSON body. Query
 * arguments are looked up by position: the key's place is found first and the value is cut out
 * relative to it, from the raw text on each call. JSON arguments need CheckKeys to succeed first,
 * because it fills the parsed node that the value lookup reads.
 */
#include "webserver/Pairs.h"

#include "AppCore/Logs.h"
#include "webserver/Utf8Text.h"

void THeaders::AddHeader(std::string_view Key, std::string_view Value) {
    FData.append(Key).append(": ").append(Value).append("\r\n");
}

int32_t TParams::GetArgsCount() const {
    if (FData.empty() || FData.front() != '?') return 0;
    int32_t n = 1;
    // The last character is left out of the scan, so "?a=1&b=2" gives 2 and "?a=1&" gives 1.
    for (size_t i = 0; i + 1 < FData.size(); ++i)
        if (FData[i] == '&') ++n;
    return n;
}

int64_t TParams::GetKeyPos(std::string_view Name, int32_t Pos) const {
    if (Pos < 1) return -1;
    if (Pos == 1) {
        if (FData.size() < 1 + Name.size() || FData.front() != '?') return -1;
        return LowerAscii(std::string_view(FData).substr(1, Name.size())) == LowerAscii(Name) ? 0 : -1;
    }
    size_t hit = 0;
    for (int32_t k = 1; k < Pos; ++k) {
        hit = FData.find('&', k == 1 ? 1 : hit + 1);
        if (hit == std::string::npos) return -1;
    }
    // Only as many characters as Name has are compared, so "page" also matches the start of
    // "pagesize"; GetKeyValue rules that out by requiring "=" right after the key.
    return std::string_view(FData).substr(hit + 1, Name.size()) == Name ? static_cast<int64_t>(hit) : -1;
}

std::string TParams::GetKeyValue(std::string_view Key, int32_t Pos) const {
    const int64_t at = GetKeyPos(Key, Pos);
    if (at < 0) return std::string(kAbsentMark);
    // In "?a=1&bc=2" the key bc at position 2 has at = 4, so eq = 4 + 1 + 2 = 7 and the value
    // starts at 8.
    const size_t eq = static_cast<size_t>(at) + 1 + Key.size();
    if (eq >= FData.size() || FData[eq] != '=') return std::string(kAbsentMark);
    const size_t end = FData.find('&', eq + 1);
    return TrimText(std::string_view(FData).substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1));
}

bool TBodyParams::CheckKeys(const std::vector<uint8_t>& KeysCount, const TStrings& Keys, std::string& Item,
                            std::string& Reason) {
    constexpr std::string_view kProc = "TBodyParams.CheckKeys";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    Item.clear();
    Reason.clear();
    auto doc = ParseJsonMembers(FData);
    if (!doc || !doc->IsObject()) {
        Item = "request format";
        Reason = "bad arguments format(JSON object expected)";
        return false;
    }
    FDataJs = std::move(*doc);
    std::optional<size_t> n;
    for (uint8_t c : KeysCount)
        if (c == FDataJs.Members.size()) {
            n = c;
            break;
        }
    // Keys is indexed up to n below, so a count above its size has to be refused here.
    if (!n || *n > Keys.size()) {
        Item = "arguments";
        Reason = "bad arguments count";
        return false;
    }
    // When the Keys are distinct, finding each of them among exactly n pairs leaves no room for an
    // unknown or repeated pair.
    for (size_t i = 0; i < *n; ++i) {
        bool found = false;
        for (const auto& m : FDataJs.Members)
            if (m.Key == Keys[i]) {
                found = true;
                break;
            }
        if (!found) {
            Item = Keys[i];
            Reason = "argument '" + Keys[i] + "' is not found";
            return false;
        }
    }
    WebServerLog.DoAlert(kProc, "procedureLeave");
    return true;
}

std::string TBodyParams::GetKeyValue(std::string_view Key) const {
    for (const auto& m : FDataJs.Members) {
        if (m.Key != Key) continue;
        switch (m.Value.Kind) {
            case TJsonNode::TKind::String:
            case TJsonNode::TKind::Number: return m.Value.Text;
            case TJsonNode::TKind::Boolean: return m.Value.Bool ? "true" : "false";
            default: return std::string();
        }
    }
    return std::string();
}
