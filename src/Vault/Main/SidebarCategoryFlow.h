#pragma once
// The sidebar's own part in creating and deleting categories: the pending draft of a new category and the category
// whose deletion waits for confirmation. The sidebar makes one while it is shown and drops it when the menu
// collapses, so a pending draft or confirmation goes with it (the window's selection lives in MainWindowState and
// stays). Every change goes through the session; its failures show only as the session's lastError. Main thread
// only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "Main/CategoryDraft.h"
#include "Session/CategoryInfo.h"
#include "UUID.h"

namespace drovane {

class MainWindowState;
class VaultSession;

class SidebarCategoryFlow : public QObject {
    Q_OBJECT
  public:
    static inline const QString deleteActionTitle = QStringLiteral("Delete category");
    static inline const QString deleteMessage = QStringLiteral("Its items are kept and become uncategorized.");

    // `paletteNames`: the look palette's colour names in order; the k-th new category gets name k modulo their count.
    SidebarCategoryFlow(VaultSession& session, MainWindowState& state, QStringList paletteNames,
                        QObject* parent = nullptr);

    // The colour name of the k-th new category (k = the number of categories): palette entry k modulo the palette's
    // size; "blue" for an empty palette.
    static QString draftColor(size_t categoryCount, const QStringList& paletteNames);
    // Creates a category named `draft.name` trimmed of spaces and tabs, unless that is empty, and selects it when
    // the session stored it; returns its id. Shared by the draft row and the new-category card.
    static std::optional<UUID> createAndSelect(VaultSession& session, MainWindowState& state,
                                               const CategoryDraft& draft);

    // MARK: The draft
    const std::optional<CategoryDraft>& draft() const { return draft_; }
    // Opens a fresh draft (empty name, icon "folder", the next palette colour by the number of categories),
    // replacing a pending one, name and all.
    void startDraft();
    // Edits the pending draft; ignored while none is pending.
    void editDraft(CategoryDraft draft);
    void cancelDraft();
    // Closes the draft, then creates a category from it when its name holds more than spaces and tabs (trimmed of
    // them) and selects it when the session stored it. No check for a name already in use.
    void commit(const CategoryDraft& draft);
    // Takes a request for a new category that the session holds (newCategoryRequested): opens a draft and lowers
    // the flag. Returns whether there was one. The sidebar calls it when it comes into view and whenever the flag
    // rises while it is shown.
    bool takeRequest();

    // MARK: Deleting
    const std::optional<CategoryInfo>& deleting() const { return deleting_; }
    // Asks for confirmation of deleting `category` (a category row's Delete…).
    void askToDelete(const CategoryInfo& category);
    // The confirmation's title: Delete “name”?
    static QString deleteTitle(const QString& name);
    // The destructive action: moves a selection of that category to All items first, then deletes it. Nothing
    // without a pending confirmation. Clears the confirmation either way.
    void confirmDelete();
    void cancelDelete();

  signals:
    // Any change of draft(); draftStarted also when a fresh draft replaces one (its row starts over).
    void draftChanged();
    void draftStarted();
    void deletingChanged();

  private:
    void setDraft(std::optional<CategoryDraft> draft);
    void setDeleting(std::optional<CategoryInfo> category);

    VaultSession& session_;
    MainWindowState& state_;
    QStringList paletteNames_;
    std::optional<CategoryDraft> draft_;
    std::optional<CategoryInfo> deleting_;
};

}  // namespace drovane
