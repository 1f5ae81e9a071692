/*
 * Wraps another RemoteStore. Each get, put, list and remove adds one to its own counter, then
 * forwards to the inner store, whose result or exception passes through unchanged. displayName is
 * forwarded without being counted. The counter goes up before the forward, so a call that throws
 * is still counted. resetCounts zeroes all four between measurements.
 */
#pragma once
// A RemoteStore that hands every call to another store and counts the calls by kind.

#include <memory>
#include <string>

#include "Sync/RemoteStore.h"

namespace drovane::bench {

class CountingStore : public RemoteStore {
  public:
    struct Counts {
        int gets = 0, puts = 0, lists = 0, removes = 0;
        int total() const { return gets + puts + lists + removes; }
        // For example "3 calls: 1 get, 1 list, 1 put".
        std::string description() const;
    };

    explicit CountingStore(std::shared_ptr<RemoteStore> inner) : inner_(std::move(inner)) {}

    const Counts& counts() const { return counts_; }
    void resetCounts() { counts_ = {}; }

    std::string displayName() const override { return inner_->displayName(); }
    std::optional<RemoteObject> get(const std::string& path) override {
        ++counts_.gets;
        return inner_->get(path);
    }
    std::string put(const std::string& path, ByteView data, const std::optional<std::string>& ifMatch) override {
        ++counts_.puts;
        return inner_->put(path, data, ifMatch);
    }
    std::map<std::string, std::string> list(const std::string& prefix) override {
        ++counts_.lists;
        return inner_->list(prefix);
    }
    void remove(const std::string& path, const std::optional<std::string>& ifMatch) override {
        ++counts_.removes;
        inner_->remove(path, ifMatch);
    }

  private:
    std::shared_ptr<RemoteStore> inner_;
    Counts counts_;
};

inline std::string CountingStore::Counts::description() const {
    // The noun is singular only for a total of 1.
    std::string text = std::to_string(total()) + (total() == 1 ? " remote call" : " remote calls");
    std::string parts;
    auto add = [&](int count, const char* kind) {
        if (count) parts += (parts.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    };
    add(gets, "get");
    add(lists, "list");
    add(puts, "put");
    add(removes, "remove");
    // Kinds with a zero count are left out. With gets 2 and puts 1 this gives "3 remote calls: 2
    // get, 1 put"; with no calls at all it gives just "0 remote calls".
    return parts.empty() ? text : text + ": " + parts;
}

}  // namespace drovane::bench
