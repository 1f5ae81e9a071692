#pragma once
// What the quick-access panel does with an item: copy one of its values to the clipboard, or type one into another
// application. The panel's logic (QuickAccessModel) calls only this, so the shell decides what carries it out
// (VaultQuickAccessActions over the session's store, the concealed clipboard and auto-type). Main thread only.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Model/ItemOverview.h"
#include "Session/RunningApplication.h"

namespace drovane {

class QuickAccessActions {
  public:
    // The field names the panel asks for besides the item's detail keys.
    static constexpr const char* usernameField = "username";  // the overview's user name
    static constexpr const char* oneTimeCodeField = "totp";   // the current code of the "totpSeed" detail

    struct CopyResult {
        enum class Kind {
            copied,         // the value is on the clipboard, concealed, cleared after "clipboardSeconds"
            nothingToCopy,  // the item has no such value, or an empty one; the clipboard is untouched
            failed,         // the value could not be read; `failure` says why; the clipboard is untouched
        };
        Kind kind = Kind::copied;
        QString failure;

        static CopyResult copied() { return {}; }
        static CopyResult nothingToCopy() { return {Kind::nothingToCopy, {}}; }
        static CopyResult failed(QString why) { return {Kind::failed, std::move(why)}; }
    };

    virtual ~QuickAccessActions() = default;

    // Copies `field` of `item`: usernameField, oneTimeCodeField, or the key of one of its details.
    virtual CopyResult copy(const std::string& field, const ItemOverview& item) = 0;

    // Whether copy(field, item) would find something to copy, for the hints that offer it; never fails (a value
    // that cannot be read counts as none). This default knows only the overview: a non-empty user name, and a
    // one-time code for every login.
    virtual bool has(const std::string& field, const ItemOverview& item);

    // Types `field` of `item` (usernameField or a detail key) into `application` and calls `done` once, on the main
    // thread: nullopt when it was typed, else the text to show. Answers found before typing may come inside this
    // call; the typing itself runs in the background, after `application` was brought back to the front.
    virtual void type(const std::string& field, const ItemOverview& item,
                      const std::optional<RunningApplication>& application,
                      std::function<void(std::optional<QString>)> done) = 0;
};

}  // namespace drovane
