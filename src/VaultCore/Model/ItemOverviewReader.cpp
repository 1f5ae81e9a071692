#include "Model/ItemOverviewReader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/JSONCoding.h"

namespace drovane::ItemOverviewReader {

namespace {

using JSON = JSONCoding::JSON;

// The last value a member of the overview held, as far as the checks below need to know it.
struct Value {
    enum class Kind { absent, null, boolean, signedInteger, unsignedInteger, floating, string, strings, other };
    Kind kind = Kind::absent;
    bool boolean = false;
    int64_t signedInteger = 0;
    uint64_t unsignedInteger = 0;
    double floating = 0;
    std::string text;
    std::vector<std::string> texts;
};

enum Member { id, type, title, username, urls, bundleIDs, tags, categoryID, favorite, createdAt, updatedAt, count };

constexpr std::array<std::string_view, count> memberNames{
    "id", "type", "title", "username", "urls", "bundleIDs", "tags", "categoryID", "favorite", "createdAt", "updatedAt"};

// Collects the values of the top-level object's known members from the parser's events; everything else is
// skipped. An array of strings is kept as one; any other array or object only as `other`.
class Collector {
  public:
    using Kind = Value::Kind;

    bool null() {
        return scalar([](Value& v) { v.kind = Kind::null; });
    }
    bool boolean(bool value) {
        return scalar([&](Value& v) {
            v.kind = Kind::boolean;
            v.boolean = value;
        });
    }
    bool number_integer(JSON::number_integer_t value) {
        return scalar([&](Value& v) {
            v.kind = Kind::signedInteger;
            v.signedInteger = value;
        });
    }
    bool number_unsigned(JSON::number_unsigned_t value) {
        return scalar([&](Value& v) {
            v.kind = Kind::unsignedInteger;
            v.unsignedInteger = value;
        });
    }
    bool number_float(JSON::number_float_t value, const JSON::string_t&) {
        return scalar([&](Value& v) {
            v.kind = Kind::floating;
            v.floating = value;
        });
    }
    bool string(JSON::string_t& value) {
        if (Value* element = arrayBeingRead()) {
            element->texts.push_back(std::move(value));
            return true;
        }
        return scalar([&](Value& v) {
            v.kind = Kind::string;
            v.text = std::move(value);
        });
    }
    bool binary(JSON::binary_t&) {
        return scalar([](Value& v) { v.kind = Kind::other; });
    }

    bool start_object(std::size_t) {
        if (!enter()) return false;
        if (depth_ == 0) topIsObject_ = true;
        markStructure();
        ++depth_;
        return true;
    }
    bool key(JSON::string_t& name) {
        if (depth_ != 1 || !topIsObject_) return true;
        current_ = nullptr;
        for (size_t i = 0; i < memberNames.size(); ++i)
            if (memberNames[i] == name) current_ = &values_[i];
        if (current_) *current_ = Value();  // a member given again counts with its last value
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) {
        if (!enter()) return false;
        if (depth_ == 1 && current_) {
            current_->kind = Kind::strings;
            current_->texts.clear();
        } else {
            markStructure();
        }
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        error_ = error.what();
        return false;
    }

    bool topIsObject() const { return topIsObject_; }
    const std::string& error() const { return error_; }
    const Value& operator[](Member member) const { return values_[member]; }

  private:
    // Whether one more container may open: the tree-based decoding refuses nesting past its bound, and so does this.
    bool enter() {
        if (depth_ < JSONCoding::maxNestingDepth) return true;
        error_ = "nested deeper than " + std::to_string(JSONCoding::maxNestingDepth) + " levels";
        return false;
    }

    // The known member's array of strings, when the parser is right inside it.
    Value* arrayBeingRead() { return depth_ == 2 && current_ && current_->kind == Kind::strings ? current_ : nullptr; }

    // A value that is not an array element of interest: a member's value at the top level, or spoils an array.
    template <class Set>
    bool scalar(Set&& set) {
        if (depth_ == 1 && current_)
            set(*current_);
        else if (Value* array = arrayBeingRead())
            array->kind = Kind::other;
        return true;
    }

    // An object or array begins: as a member's value or inside a member's array, it is not what the member needs.
    void markStructure() {
        if (depth_ == 1 && current_)
            current_->kind = Kind::other;
        else if (Value* array = arrayBeingRead())
            array->kind = Kind::other;
    }

    std::array<Value, count> values_;
    Value* current_ = nullptr;
    size_t depth_ = 0;
    bool topIsObject_ = false;
    std::string error_;
};

// The parser's events for the plainest JSON, read far faster than the general parser reads it: ASCII text with no
// "\u" escape, integers of at most 18 digits, nesting at most 32 deep. Returns false, perhaps after some events,
// for anything else, whether or not it is JSON: the general parser then reads the text again from the start.
class PlainJSON {
  public:
    PlainJSON(std::string_view text, Collector& events) : text_(text), events_(events) {}

    bool read() {
        if (!value(0)) return false;
        skipSpace();
        return at_ == text_.size();
    }

  private:
    static constexpr int deepest = 32;

    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool literal(std::string_view word) {
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }

    bool value(int depth) {
        skipSpace();
        if (at_ >= text_.size() || depth > deepest) return false;
        switch (text_[at_]) {
            case '{':
                return object(depth);
            case '[':
                return array(depth);
            case '"': {
                std::string text;
                return string(text) && events_.string(text);
            }
            case 't':
                return literal("true") && events_.boolean(true);
            case 'f':
                return literal("false") && events_.boolean(false);
            case 'n':
                return literal("null") && events_.null();
            default:
                return number();
        }
    }

    bool object(int depth) {
        ++at_;
        events_.start_object(0);
        if (take('}')) return events_.end_object();
        do {
            skipSpace();
            std::string name;
            if (at_ >= text_.size() || text_[at_] != '"' || !string(name) || !take(':')) return false;
            events_.key(name);
            if (!value(depth + 1)) return false;
        } while (take(','));
        return take('}') && events_.end_object();
    }

    bool array(int depth) {
        ++at_;
        events_.start_array(0);
        if (take(']')) return events_.end_array();
        do {
            if (!value(depth + 1)) return false;
        } while (take(','));
        return take(']') && events_.end_array();
    }

    // A string at the opening quote.
    bool string(std::string& out) {
        ++at_;
        for (size_t start = at_; at_ < text_.size(); ++at_) {
            auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                out.append(text_.substr(start, at_ - start));
                ++at_;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') continue;
            out.append(text_.substr(start, at_ - start));
            if (++at_ >= text_.size()) return false;
            switch (text_[at_]) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    return false;
            }
            start = at_ + 1;
        }
        return false;
    }

    // -?(0|[1-9][0-9]*), as an unsigned integer when not negative, as the general parser reports them.
    bool number() {
        bool negative = text_[at_] == '-';
        if (negative) ++at_;
        size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        size_t digits = at_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && text_[start] == '0')) return false;
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) return false;
        uint64_t magnitude = 0;
        for (size_t i = start; i < at_; ++i) magnitude = magnitude * 10 + static_cast<uint64_t>(text_[i] - '0');
        return negative ? events_.number_integer(-static_cast<int64_t>(magnitude)) : events_.number_unsigned(magnitude);
    }

    std::string_view text_;
    Collector& events_;
    size_t at_ = 0;
};

[[noreturn]] void refuse(const std::string& why) { throw JSONCoding::Error(why); }

const Value& required(const Collector& members, Member member) {
    const Value& value = members[member];
    if (value.kind == Value::Kind::absent) refuse("missing member " + std::string(memberNames[member]));
    return value;
}

// Absent and null alike give nothing.
const Value* optional(const Collector& members, Member member) {
    const Value& value = members[member];
    return value.kind == Value::Kind::absent || value.kind == Value::Kind::null ? nullptr : &value;
}

std::string text(const Value& value) {
    if (value.kind != Value::Kind::string) refuse("not a string");
    return value.text;
}

std::vector<std::string> texts(const Value& value) {
    if (value.kind != Value::Kind::strings) refuse("not an array of strings");
    return value.texts;
}

UUID uuid(const Value& value) {
    auto parsed = UUID::parse(text(value));
    if (!parsed) refuse("not a UUID");
    return *parsed;
}

// As JSONCoding::toTimestamp: a whole number of milliseconds that fits 64 signed bits.
Timestamp timestamp(const Value& value) {
    switch (value.kind) {
        case Value::Kind::signedInteger:
            return static_cast<double>(value.signedInteger) / 1000.0;
        case Value::Kind::unsignedInteger:
            if (value.unsignedInteger > static_cast<uint64_t>(INT64_MAX)) refuse("timestamp out of range");
            return static_cast<double>(static_cast<int64_t>(value.unsignedInteger)) / 1000.0;
        case Value::Kind::floating: {
            double ms = value.floating;
            if (std::isfinite(ms) && std::floor(ms) == ms && ms >= -9223372036854775808.0 && ms < 9223372036854775808.0)
                return static_cast<double>(static_cast<int64_t>(ms)) / 1000.0;
            break;
        }
        default:
            break;
    }
    refuse("timestamp is not a whole number of milliseconds");
}

// The overview the collected members describe, checked as ItemOverview::fromJSON checks its tree.
ItemOverview overviewFrom(const Collector& members) {
    if (!members.topIsObject()) refuse("not an object");

    std::optional<std::string> name;
    if (const Value* value = optional(members, username)) name = text(*value);
    std::optional<UUID> category;
    if (const Value* value = optional(members, categoryID)) category = uuid(*value);
    const Value& kind = required(members, type);
    if (kind.kind != Value::Kind::string) refuse("item type is not a string");
    auto itemType = ItemType::fromRawValue(kind.text);
    if (!itemType) refuse("unknown item type");
    const Value& favourite = required(members, favorite);
    if (favourite.kind != Value::Kind::boolean) refuse("not a Boolean");

    ItemOverview overview(uuid(required(members, id)), *itemType, text(required(members, title)), std::move(name),
                          texts(required(members, urls)), texts(required(members, bundleIDs)),
                          texts(required(members, tags)), category, favourite.boolean, 0, 0);
    // The stored times are whole milliseconds already: kept exactly as read.
    overview.createdAt = timestamp(required(members, createdAt));
    overview.updatedAt = timestamp(required(members, updatedAt));
    return overview;
}

}  // namespace

ItemOverview read(ByteView json) {
    Collector plain;
    if (PlainJSON(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()), plain).read())
        return overviewFrom(plain);
    Collector general;
    if (!JSON::sax_parse(json.begin(), json.end(), &general)) refuse("invalid JSON: " + general.error());
    return overviewFrom(general);
}

}  // namespace drovane::ItemOverviewReader
