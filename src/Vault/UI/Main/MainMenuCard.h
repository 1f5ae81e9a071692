#pragma once
// The application menu of the main window, shown by the sidebar footer in the shared popup panel: a header with the
// application's icon and name over the active workspace and the sync line (and, after a failed sync or while it waits
// for another writer, why), then the menu's rows in three groups separated by dividers (MainMenu::rowGroups). 272
// points wide (wider only where a row's texts would not fit side by side), as high as its content; the header's line
// is cut with an ellipsis. It owns no model and observes nothing: it shows the snapshot it was given until it goes. A
// click on a row closes the panel first and then runs the row's action, so the action never has the card in front of
// it. Main thread only.

#include <QWidget>

class QLabel;
#include <functional>
#include <vector>

#include "Main/MainMenu.h"
#include "UI/Icons/Codicon.h"

namespace drovane {

class ElidedLabel;
class MenuCardRow;

class MainMenuCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr int cardWidth = 272;
    static constexpr int padding = 6;
    static constexpr int iconSize = 32;

    // `act` carries out a row's action; `close` dismisses the panel that shows the card.
    MainMenuCard(const MainMenu::Content& content, std::function<void(MainMenu::Action)> act,
                 std::function<void()> close, QWidget* parent = nullptr);

    const MainMenu::Content& content() const { return content_; }
    // The rows, top to bottom.
    const std::vector<MenuCardRow*>& rows() const { return rows_; }
    MenuCardRow* row(MainMenu::Action action) const;
    ElidedLabel* headerLine() const { return headerLine_; }
    // Under the header while the last sync failed: why, in red, wrapped to the card's width; else null.
    QLabel* syncProblem() const { return content_.syncProblem ? syncNote_ : nullptr; }
    // The same while the sync waits for another writer: what for, in the secondary colour; else null.
    QLabel* syncWait() const { return content_.syncProblem ? nullptr : syncNote_; }

    // The glyph of each row.
    static Codicon icon(MainMenu::Action action);

  private:
    QWidget* makeHeader();
    void choose(MainMenu::Action action);

    MainMenu::Content content_;
    std::function<void(MainMenu::Action)> act_;
    std::function<void()> close_;
    std::vector<MenuCardRow*> rows_;
    std::vector<MainMenu::Action> actions_;
    ElidedLabel* headerLine_ = nullptr;
    QLabel* syncNote_ = nullptr;  // the sync's problem or wait
};

}  // namespace drovane
