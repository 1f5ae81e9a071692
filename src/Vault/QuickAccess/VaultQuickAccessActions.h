#pragma once
// The quick-access actions over the open vault: values are read from the session's store (user names from the
// item's overview, nothing decrypted for them), copied through the program's concealed clipboard with the delay
// "clipboardSeconds" read at each copy, and typed by a typer the program hands in (auto-type) on the executor.
// Main thread only.

#include <functional>
#include <string>

#include "QuickAccess/QuickAccessActions.h"

namespace drovane {

class AppSettings;
class Clipboard;
class Executor;
class VaultSession;

class VaultQuickAccessActions : public QuickAccessActions {
  public:
    // Types `text` into the application after bringing it to the front. Blocks for as long as that takes and throws
    // an exception whose what() is the text to show. Called on the executor, never on the main thread.
    using Typer = std::function<void(const std::string& text, const RunningApplication& application)>;

    static constexpr const char* autoTypeOffText = "Auto-type is off. Enable it in Settings → General.";
    static constexpr const char* noApplicationText =
        "No app to type into. Open Quick Access while the target app is in front.";

    struct Services {
        VaultSession& session;
        Clipboard& clipboard;
        AppSettings& settings;  // "clipboardSeconds", "autoTypeEnabled"
        Executor& executor;     // the typing, at user-initiated priority
        Typer typer;
    };
    // Every reference must outlive the actions.
    explicit VaultQuickAccessActions(Services services);

    // A detail field or the one-time code is read from the store: no store (no vault open): failed with "The vault
    // is locked."; details that cannot be read: failed with the error's text. An absent or empty value, and a
    // "totpSeed" that gives no code, are nothingToCopy.
    CopyResult copy(const std::string& field, const ItemOverview& item) override;

    // Answers, in the order they are checked: autoTypeOffText while "autoTypeEnabled" is false; noApplicationText
    // without an application; for a detail field the store's failures as for copy(); "This item has no <field>."
    // for an absent or empty value. Those come inside this call. Otherwise the value is typed on the executor and
    // `done` gets nullopt, or the typer's failure text. `done` is dropped when the session goes first.
    void type(const std::string& field, const ItemOverview& item, const std::optional<RunningApplication>& application,
              std::function<void(std::optional<QString>)> done) override;

  private:
    // The value of a field, or nullopt when there is none or it is empty. Throws the store's errors.
    std::optional<std::string> value(const std::string& field, const ItemOverview& item) const;

    Services services_;
};

}  // namespace drovane
