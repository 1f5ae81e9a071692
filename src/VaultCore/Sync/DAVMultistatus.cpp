#include "Sync/DAVMultistatus.h"

#include <pugixml.hpp>
#include <string_view>
#include <utility>

#include "Sync/SyncError.h"
#include "Unicode.h"

namespace drovane::DAVMultistatus {

namespace {

constexpr std::string_view davNamespace = "DAV:";

// Walks the document in order, as a stream of element starts, character data and element ends would arrive,
// resolving each element's namespace from the xmlns declarations in scope. Iterative, so that no nesting depth
// can exhaust the stack.
class Reader {
  public:
    std::vector<Entry> entries;

    void read(const pugi::xml_node& root) {
        bindings_.emplace_back("xml", "http://www.w3.org/XML/1998/namespace");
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
                if (next.type() == pugi::node_pcdata || next.type() == pugi::node_cdata) text_ += next.value();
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
        size_t bindings;  // bindings in scope before this element's own declarations
        bool inDAV;
        std::string local;
    };

    void enter(const pugi::xml_node& node) {
        const size_t mark = bindings_.size();
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            std::string_view name = attribute.name();
            if (name == "xmlns")
                bindings_.emplace_back("", attribute.value());
            else if (name.substr(0, 6) == "xmlns:")
                bindings_.emplace_back(std::string(name.substr(6)), attribute.value());
        }
        std::string_view qualified = node.name();
        size_t colon = qualified.find(':');
        std::string_view prefix = colon == std::string_view::npos ? "" : qualified.substr(0, colon);
        std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        const std::string* uri = lookUp(prefix);
        Open open{mark, uri && *uri == davNamespace, std::string(local)};

        text_.clear();
        if (open.inDAV) start(open.local);
        open_.push_back(std::move(open));
    }

    void leave() {
        Open open = std::move(open_.back());
        open_.pop_back();
        if (open.inDAV) end(open.local);
        bindings_.resize(open.bindings);
    }

    const std::string* lookUp(std::string_view prefix) const {
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
            if (it->first == prefix) return &it->second;
        return nullptr;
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
            if (current_->href.empty()) current_->href = Unicode::asciiTrimmed(text_);
        } else if (local == "getetag") {
            current_->etag = Unicode::asciiTrimmed(text_);
        } else if (local == "response") {
            entries.push_back(std::move(*current_));
            current_.reset();
        }
    }

    std::vector<std::pair<std::string, std::string>> bindings_;
    std::vector<Open> open_;
    std::optional<Entry> current_;
    std::string text_;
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
