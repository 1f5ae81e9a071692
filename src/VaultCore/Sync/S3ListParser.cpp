#include "Sync/S3ListParser.h"

#include <pugixml.hpp>

#include "Sync/SyncError.h"

namespace drovane::S3ListParser {

namespace {

// The parse as a stream of element starts, character data and element ends in document order, walked without
// recursion so that a deeply nested answer cannot exhaust the stack.
class Reader {
  public:
    Page page;

    void start(const char* name) {
        path_.emplace_back(name);
        text_.clear();
        if (path_.back() == "Contents") {
            key_.clear();
            etag_.clear();
        }
    }

    void characters(const char* data) { text_ += data; }

    void end() {
        const std::string& name = path_.back();
        const bool inContents = path_.size() >= 2 && path_[path_.size() - 2] == "Contents";
        if (name == "Key" && inContents) {
            key_ = text_;
        } else if (name == "ETag" && inContents) {
            etag_ = text_;
        } else if (name == "Contents") {
            if (!key_.empty()) page.objects.emplace_back(key_, etag_);
        } else if (name == "IsTruncated") {
            page.truncated = text_ == "true";
        } else if (name == "NextContinuationToken") {
            page.nextToken = text_;
        }
        path_.pop_back();
    }

  private:
    std::vector<std::string> path_;
    std::string text_;
    std::string key_, etag_;
};

void walk(const pugi::xml_node& root, Reader& reader) {
    // Each entry: a node and whether its children have been visited (its end is due).
    std::vector<std::pair<pugi::xml_node, bool>> stack;
    for (pugi::xml_node child = root.last_child(); child; child = child.previous_sibling())
        stack.emplace_back(child, false);
    while (!stack.empty()) {
        auto [node, visited] = stack.back();
        stack.pop_back();
        switch (node.type()) {
            case pugi::node_element:
                if (visited) {
                    reader.end();
                    break;
                }
                reader.start(node.name());
                stack.emplace_back(node, true);
                for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                    stack.emplace_back(child, false);
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                reader.characters(node.value());
                break;
            default:
                break;
        }
    }
}

}  // namespace

Page parse(ByteView data) {
    pugi::xml_document document;
    // Whitespace-only text is kept (texts are verbatim); the DOCTYPE is skipped and no entity is ever loaded.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    pugi::xml_parse_result result = document.load_buffer(data.data(), data.size(), options, pugi::encoding_auto);
    if (!result || !document.document_element()) throw SyncError::remote(200, "the bucket listing is not valid XML");
    Reader reader;
    walk(document, reader);
    return std::move(reader.page);
}

}  // namespace drovane::S3ListParser
