#pragma once
// The quick-access actions over the open vault: values are read from the session's store (user names from the
// item's overview, nothing decrypted for them) and copied through the program's concealed clipboard with the delay
// "clipboardSeconds" read at each copy; typing is the session's typeField (auto-type through the session's typer).
// Main thread only.

#include <functional>
#include <string>

#include "QuickAccess/QuickAccessActions.h"

namespace drovane {

class AppSettings;
class Clipboard;
class VaultSession;

class VaultQuickAccessActions : public QuickAccessActions {
  public:
    struct Services {
        VaultSession& session;
        Clipboard& clipboard;
        AppSettings& settings;  // "clipboardSeconds"
    };
    // Every reference must outlive the actions.
    explicit VaultQuickAccessActions(Services services);

    // A detail field or the one-time code is read from the store: no store (no vault open): failed with "The vault
    // is locked."; details that cannot be read: failed with the error's text. An absent or empty value, and a
    // "totpSeed" that gives no code, are nothingToCopy.
    CopyResult copy(const std::string& field, const ItemOverview& item) override;
    // Reads the value as copy does, and wipes it.
    bool has(const std::string& field, const ItemOverview& item) override;

    // VaultSession::typeField for the item, with its answers.
    void type(const std::string& field, const ItemOverview& item, const std::optional<RunningApplication>& application,
              std::function<void(std::optional<QString>)> done) override;

  private:
    // The value of a field, or nullopt when there is none or it is empty. Throws the store's errors.
    std::optional<std::string> value(const std::string& field, const ItemOverview& item) const;

    Services services_;
};

}  // namespace drovane
