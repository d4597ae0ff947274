// Configuration texts from outside: the member tree never crashes or grows
// deep, and a walk over what it keeps stays within it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AppCore/JsonMembers.h"

namespace {

unsigned Depth(const TJsonNode& n) {
    unsigned d = 0;
    for (const auto& item : n.Items) d = std::max(d, Depth(item));
    for (const auto& m : n.Members) d = std::max(d, Depth(m.Value));
    return (n.IsArray() || n.IsObject()) ? d + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = ParseJsonMembers(text);
    if (!doc) return 0;
    if (Depth(*doc) > kMaxKeptDepth + 1) std::abort();
    if (doc->IsObject()) {
        TMemberCursor top(*doc);
        if (const TJsonNode* net = top.Find("NetConfig"); net && net->IsObject()) {
            TMemberCursor c(*net);
            (void)c.Next();
            for (const char* key : {"StaticIP", "ConnectTo", "ServerPort", "NodeState", "HidePass"}) (void)c.Find(key);
        }
    }
    return 0;
}
