#include "Sync/DAVMultistatus.h"

#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Sync/SyncError.h"

namespace drovane::DAVMultistatus {

namespace {

constexpr std::string_view davNamespace = "DAV:";

// Walks the document in order, as a stream of element starts, character data and element ends would arrive,
// resolving each element's namespace from the xmlns declarations in scope. Iterative, so that no nesting depth
// can exhaust the stack, and linear in the size of the document: a prefix is looked up in its own stack of
// bindings, and the trimmed text an element end reads is tracked as the text grows and copied out at most once.
class Reader {
  public:
    std::vector<Entry> entries;

    void read(const pugi::xml_node& root) {
        bindings_["xml"].push_back("http://www.w3.org/XML/1998/namespace");
        pugi::xml_node node = root;
        enter(node);
        pugi::xml_node next = node.first_child();
        for (;;) {
            if (next) {
                if (next.type() == pugi::node_element) {
                    node = next;
                    enter(node);
                    next = node.first_child();
                    continue;
                }
                if (next.type() == pugi::node_pcdata || next.type() == pugi::node_cdata) appendText(next.value());
                next = next.next_sibling();
                continue;
            }
            leave();
            if (node == root) return;
            next = node.next_sibling();
            node = node.parent();
        }
    }

  private:
    struct Open {
        size_t declarations;  // how many prefixes this element bound
        bool inDAV;
        std::string local;
    };
    // A part of text_ (offsets, so that it stays valid while the text grows).
    struct Span {
        size_t start = 0;
        size_t end = 0;
    };

    void enter(const pugi::xml_node& node) {
        size_t declarations = 0;
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            std::string_view name = attribute.name();
            if (name != "xmlns" && name.substr(0, 6) != "xmlns:") continue;
            std::string prefix(name.size() > 5 ? name.substr(6) : std::string_view());
            bindings_[prefix].push_back(attribute.value());
            declared_.push_back(std::move(prefix));
            ++declarations;
        }
        std::string_view qualified = node.name();
        size_t colon = qualified.find(':');
        std::string_view prefix = colon == std::string_view::npos ? "" : qualified.substr(0, colon);
        std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        const std::string* uri = lookUp(prefix);
        Open open{declarations, uri && *uri == davNamespace, std::string(local)};

        clearText();
        if (open.inDAV) start(open.local);
        open_.push_back(std::move(open));
    }

    void leave() {
        Open open = std::move(open_.back());
        open_.pop_back();
        if (open.inDAV) end(open.local);
        for (size_t i = 0; i < open.declarations; ++i) {
            bindings_[declared_.back()].pop_back();
            declared_.pop_back();
        }
    }

    const std::string* lookUp(std::string_view prefix) const {
        auto found = bindings_.find(std::string(prefix));
        if (found == bindings_.end() || found->second.empty()) return nullptr;
        return &found->second.back();
    }

    void appendText(std::string_view more) {
        for (size_t i = 0; i < more.size(); ++i) {
            if (isSpace(more[i])) continue;
            if (!anyText_) trimmed_.start = text_.size() + i;
            trimmed_.end = text_.size() + i + 1;
            anyText_ = true;
        }
        text_ += more;
    }

    void clearText() {
        copyPending();
        text_.clear();
        trimmed_ = Span{};
        anyText_ = false;
    }

    // What element ends assigned is copied out of the text before it changes, and only then.
    void copyPending() {
        if (!current_) return;
        if (pendingHref_) current_->href = text_.substr(pendingHref_->start, pendingHref_->end - pendingHref_->start);
        if (pendingETag_) current_->etag = text_.substr(pendingETag_->start, pendingETag_->end - pendingETag_->start);
        pendingHref_.reset();
        pendingETag_.reset();
    }

    void start(std::string_view local) {
        if (local == "response")
            current_ = Entry{};  // an unfinished earlier response is dropped
        else if (local == "collection" && current_)
            current_->isCollection = true;
    }

    void end(std::string_view local) {
        if (!current_) return;
        if (local == "href") {
            // The first href with text wins; an empty one leaves room for the next.
            if (current_->href.empty() && !pendingHref_ && anyText_) pendingHref_ = trimmed_;
        } else if (local == "getetag") {
            pendingETag_ = trimmed_;  // the last one wins; an empty one gives an empty ETag
        } else if (local == "response") {
            copyPending();
            entries.push_back(std::move(*current_));
            current_.reset();
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    std::unordered_map<std::string, std::vector<std::string>> bindings_;  // prefix -> URIs, innermost last
    std::vector<std::string> declared_;  // the prefixes the open elements bound, in document order
    std::vector<Open> open_;
    std::optional<Entry> current_;
    std::optional<Span> pendingHref_, pendingETag_;
    std::string text_;  // character data since the last element start
    Span trimmed_;      // text_ without white space at either end
    bool anyText_ = false;
};

}  // namespace

std::vector<Entry> parse(ByteView data) {
    pugi::xml_document document;
    // Default parsing: character and predefined entity references only; a DOCTYPE is skipped, never followed.
    pugi::xml_parse_result result = document.load_buffer(data.data(), data.size(), pugi::parse_default);
    if (!result || !document.document_element()) throw SyncError::remote(207, "the server's listing is not valid XML");
    Reader reader;
    reader.read(document.document_element());
    return std::move(reader.entries);
}

}  // namespace drovane::DAVMultistatus
