/*
 * Turns JSON text into a tree of TJsonNode and walks an object's members in written order.
 * ParseJsonMembers feeds the parser's events to TTreeBuilder, which places each value into the
 * innermost open container and moves the finished root out to the caller. Containers past the
 * depth limit are counted but not filled, so their end events still balance. TMemberCursor then
 * reads one object through a single position shared by Find and Next; its results point into the
 * tree, which must outlive them and stay unchanged.
 */
#include "AppCore/JsonMembers.h"

#include <nlohmann/json.hpp>

namespace {

// Builds the tree from the parser's events. `open_` holds the containers being
// filled, innermost last; a container is only appended to while it is the
// innermost, so the pointers to the outer ones stay valid.
class TTreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    TJsonNode root;
    // Needed because a root of kind Null is also what an untouched builder holds; the flag tells a
    // parsed null from no value.
    bool haveRoot = false;

    bool null() override { return Add(TJsonNode{}); }
    bool boolean(bool val) override {
        TJsonNode n;
        n.Kind = TJsonNode::TKind::Boolean;
        n.Bool = val;
        return Add(std::move(n));
    }
    // Numbers keep their text: integers as their decimal digits (the form JSON
    // allows them in), others as written.
    bool number_integer(number_integer_t val) override { return AddNumber(std::to_string(val)); }
    // The parser reports non-negative integers here and negative ones above. Integers too large
    // for 64 bits arrive as floats with their source text, so their digits are kept.
    bool number_unsigned(number_unsigned_t val) override { return AddNumber(std::to_string(val)); }
    bool number_float(number_float_t, const string_t& text) override { return AddNumber(text); }
    bool string(string_t& val) override {
        TJsonNode n;
        n.Kind = TJsonNode::TKind::String;
        n.Text = std::move(val);
        return Add(std::move(n));
    }
    // Returning false stops the parse. JSON text has no binary values, so this event belongs to
    // other formats.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(TJsonNode::TKind::Object); }
    bool start_array(std::size_t) override { return Open(TJsonNode::TKind::Array); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& val) override {
        // Keys inside a skipped container are ignored, since their values are not placed anywhere.
        if (skipped_ == 0) key_ = std::move(val);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool AddNumber(std::string text) {
        TJsonNode n;
        n.Kind = TJsonNode::TKind::Number;
        n.Text = std::move(text);
        return Add(std::move(n));
    }
    // Places a value into the innermost container (or as the root); gives the
    // placed node.
    TJsonNode* Place(TJsonNode&& n) {
        if (open_.empty()) {
            root = std::move(n);
            haveRoot = true;
            return &root;
        }
        TJsonNode* parent = open_.back();
        if (parent->IsObject()) {
            // Members are appended without a search for the same key, which is how duplicates
            // survive in their written order.
            parent->Members.push_back(TJsonMember{std::move(key_), std::move(n)});
            key_.clear();
            return &parent->Members.back().Value;
        }
        parent->Items.push_back(std::move(n));
        return &parent->Items.back();
    }
    // Reports success even for a dropped value, because skipping must not end the parse: the rest
    // of the text still has to be checked and read.
    bool Add(TJsonNode&& n) {
        if (skipped_ == 0) Place(std::move(n));
        return true;
    }
    bool Open(TJsonNode::TKind kind) {
        // With a limit of 8, eight nested containers are opened. The ninth is placed empty and
        // sets skipped_ to 1, and a tenth inside it only raises the count to 2.
        if (skipped_ > 0 || open_.size() >= kMaxKeptDepth) {
            if (skipped_ == 0) {
                TJsonNode n;
                n.Kind = kind;
                Place(std::move(n));
            }
            ++skipped_;
            return true;
        }
        TJsonNode n;
        n.Kind = kind;
        open_.push_back(Place(std::move(n)));
        return true;
    }
    bool Close() {
        // Ends inside a skipped container lower the count and leave open_ alone. After the ninth
        // level closes, the count is 0 and the next end pops the eighth.
        if (skipped_ > 0) {
            --skipped_;
        } else if (!open_.empty()) {
            open_.pop_back();
        }
        return true;
    }

    std::vector<TJsonNode*> open_;
    std::string key_;
    size_t skipped_ = 0;  // depth inside a container that is not kept
};

}  // namespace

std::optional<TJsonNode> ParseJsonMembers(std::string_view text) {
    TTreeBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text, &builder);
    } catch (const std::exception&) {
        // Exceptions such as a failed allocation count as a parse error, so the caller gets
        // nullopt and no partial tree.
        ok = false;
    }
    if (!ok || !builder.haveRoot) return std::nullopt;
    return std::move(builder.root);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The unsigned casts keep bytes above 127 out of the letter ranges, so UTF-8 text beyond
        // ASCII must match byte for byte.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// For members a, b, a, the first Find("a") leaves pos_ at 1 and the second at 3. A third finds
// nothing and ends the walk, so keys must be asked for in written order.
const TJsonNode* TMemberCursor::Find(std::string_view key) {
    if (ended_) return nullptr;
    const auto& members = object_->Members;
    for (size_t i = pos_; i < members.size(); ++i) {
        if (SameTextAscii(members[i].Key, key)) {
            pos_ = i + 1;
            return &members[i].Value;
        }
    }
    ended_ = true;
    return nullptr;
}

const TJsonNode* TMemberCursor::Next() {
    // Running off the end sets the same flag as a failed Find, so later calls to either method
    // return nullptr.
    if (ended_ || pos_ >= object_->Members.size()) {
        ended_ = true;
        return nullptr;
    }
    return &object_->Members[pos_++].Value;
}
