// A JSON text read into a tree that keeps every object member in its written
// order, duplicate keys included, and a forward-only member cursor over it: the
// reading model of the configuration file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TJsonMember;

struct TJsonNode {
    enum class TKind : uint8_t { Null, Boolean, Number, String, Array, Object };
    TKind Kind = TKind::Null;
    bool Bool = false;
    std::string Text;  // the value of a string; a number's text
    std::vector<TJsonNode> Items;  // array elements
    std::vector<TJsonMember> Members;  // object members, as written

    bool IsString() const { return Kind == TKind::String; }
    bool IsArray() const { return Kind == TKind::Array; }
    bool IsObject() const { return Kind == TKind::Object; }
    bool IsBoolean() const { return Kind == TKind::Boolean; }
};

struct TJsonMember {
    std::string Key;
    TJsonNode Value;
};

// Parses strict JSON (a leading UTF-8 byte order mark is allowed). Containers
// nested deeper than kMaxKeptDepth are kept as empty containers of their kind,
// so no input can make the tree deep. Nothing on a parse error.
std::optional<TJsonNode> ParseJsonMembers(std::string_view text);
constexpr unsigned kMaxKeptDepth = 8;

// Walks the members of one object forward only. Looking a key up moves from the
// member after the last one taken to the next member whose key matches,
// ignoring ASCII letter case; a key that is not found ends the walk, and every
// member asked for afterwards is missing (nullptr).
class TMemberCursor {
public:
    explicit TMemberCursor(const TJsonNode& object) : object_(&object) {}
    const TJsonNode* Find(std::string_view key);
    // The next member whatever its key.
    const TJsonNode* Next();

private:
    const TJsonNode* object_;
    size_t pos_ = 0;
    bool ended_ = false;
};

bool SameTextAscii(std::string_view a, std::string_view b);
