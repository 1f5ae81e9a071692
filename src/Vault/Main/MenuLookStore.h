#pragma once
// The user's look overrides of the menu entries, kept in the user defaults under "menuLooks": a text holding one
// compact JSON object whose members are entry raw values and whose values are {"icon": ..., "color": ...}. Members
// keep the order they were read or first set in (the JSON is not sorted). The program makes one store and hands it
// to every view that draws an entry, so all of them resolve looks through look() and follow changed().
//
// Loading (construction): the stored text is decoded as it comes: members that name no entry and looks equal to
// their default are kept. A missing key, a value that is not text, text that is not a JSON object of looks (one look
// without "icon" or "color" is enough) reads as no overrides; the stored value is left untouched until the next
// change writes the overrides in memory over it. Nothing here reaches the user: a failed write keeps the change in
// memory and the next change writes again.
//
// Main thread only.

#include <QObject>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Main/MenuEntry.h"
#include "Main/MenuLook.h"

namespace drovane {

class AppSettings;

class MenuLookStore : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* menuLooksKey = "menuLooks";
    // Entry raw value to look, in insertion order.
    using Overrides = nlohmann::ordered_map<std::string, MenuLook>;

    explicit MenuLookStore(AppSettings& settings, QObject* parent = nullptr);

    const Overrides& overrides() const { return overrides_; }
    // Counts the changes since construction (not persisted); views replay their previews on it.
    int revision() const { return revision_; }

    // The override of the entry, else its default look.
    MenuLook look(MenuEntry entry) const;
    bool isCustomised(MenuEntry entry) const;
    // Changes the icon, the colour or both (an absent part keeps its current value). A result equal to the entry's
    // default removes the override, so the program never writes a default as an override. Always counts as a change,
    // even when nothing differs.
    void set(MenuEntry entry, std::optional<QString> icon, std::optional<QString> color);
    // Removes the entry's override; a change even when there was none.
    void reset(MenuEntry entry);

    // The JSON text of `overrides` as stored, and its reading (nullopt when `text` is not an object of looks).
    static std::string encode(const Overrides& overrides);
    static std::optional<Overrides> decode(const std::string& text);

  signals:
    // After every set and reset, with the new revision.
    void changed(int revision);

  private:
    void commitChange();

    AppSettings& settings_;
    Overrides overrides_;
    int revision_ = 0;
};

}  // namespace drovane
