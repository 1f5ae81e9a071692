#pragma once
// The main window's content while the vault is unlocked: the title band across the top; below it the workspace
// rail (60 wide), the menu column (232 expanded, 56 collapsed), the item list in a card, the split handle in the
// 8-point gap, and the detail pane in a card taking the rest (at least 340); 8 points between the menu and the
// list, 8 at the right and bottom edges, on the window colour with a faint wash of the text colour. The workspace
// paints the faint shadows under the two cards and under the menu column (when it is a MenuColumn). The widths
// follow Responsive over the window's state: the workspace measures its own width into the state and lays itself
// out again whenever that width, "menuExpanded" or "listWidth" changes. Dragging the handle writes "listWidth"
// unclamped; the handle keeps it within 240 ... the largest list width of the moment. When the menu expands or
// collapses (by its toggle or by the window crossing 904) the menu and list widths move there with LayoutSpring,
// stepped on the scheduler; any other change takes effect at once. The editor sheets hang here.
//
// The title band, workspace rail, menu column, item list and Overview page are brought by other parts of the
// program through Views, every one of which must be given. What the list shows (listContents) is the workspace's: the
// detail pane shows the selected item only while the list does. Main thread only.

#include <QWidget>
#include <functional>

#include "App/AppEnvironment.h"
#include "Main/Responsive.h"
#include "Session/Scheduler.h"
#include "UI/Main/ItemSheets.h"

namespace drovane {

class ApplicationWorkspace;
class Block;
class DesktopEntries;
class DetailPane;
class ItemListContents;
class MainWindowState;
class SplitHandle;

class MainWorkspace : public QWidget {
    Q_OBJECT
  public:
    static constexpr int titleBandHeight = 40;
    static constexpr int columnSpacing = 8;  // between the menu column and the list
    static constexpr int edgePadding = 8;    // right of the detail pane and below the row

    // What a view of the workspace is made with. The references outlive the view.
    struct Context {
        const AppEnvironment& environment;
        MainWindowState& state;
        MainWorkspace& workspace;  // responsive(), layoutChanged() (the menu column's expanded or not), listContents()
    };
    using Factory = std::function<QWidget*(const Context&)>;
    struct Views {
        Factory titleBand;
        Factory workspaceRail;
        Factory menuColumn;
        Factory itemList;
        Factory overview;  // the detail pane's Overview page, made when first shown
    };
    // The desktop the item page and the editor reach.
    struct Desktop {
        ApplicationWorkspace& applications;  // running applications to link
        DesktopEntries& entries;             // installed applications' names and icons
        std::function<void(const QString& address)> openAddress;
    };

    MainWorkspace(const AppEnvironment& environment, MainWindowState& state, Desktop desktop, Views views,
                  QWidget* parent = nullptr);

    // The width rules as the workspace applies them now.
    Responsive responsive() const;
    // What the item list shows, kept current from the session and the window's state.
    ItemListContents& listContents() const { return *listContents_; }
    // The menu and list widths on screen (between two layouts while the spring moves).
    double shownMenuWidth() const { return shown_.menu; }
    double shownListWidth() const { return shown_.list; }
    bool isAnimating() const { return animationStart_.has_value(); }

    QWidget* titleBand() const { return titleBand_; }
    QWidget* workspaceRail() const { return rail_; }
    QWidget* menuColumn() const { return menu_; }
    Block* listBlock() const { return listBlock_; }
    Block* detailBlock() const { return detailBlock_; }
    SplitHandle* splitHandle() const { return handle_; }
    DetailPane* detailPane() const { return detail_; }
    ItemSheets* sheets() const { return sheets_; }

  signals:
    // The columns took the widths of responsive() (after a resize or a changed preference).
    void layoutChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Columns {
        double menu = 0;
        double list = 0;
    };

    QWidget* make(const Factory& factory);
    void relayout();
    void stepAnimation();
    void place(Columns columns);

    AppEnvironment environment_;
    MainWindowState& state_;
    ItemListContents* listContents_;
    QWidget* titleBand_;
    QWidget* rail_;
    QWidget* menu_;
    Block* listBlock_;
    DetailPane* detail_;
    Block* detailBlock_;
    SplitHandle* handle_;
    ItemSheets* sheets_;
    std::optional<bool> laidOutExpanded_;
    Columns shown_;
    Columns from_;
    Columns target_;
    std::optional<double> animationStart_;
    ScheduledCall animationTicks_;
};

}  // namespace drovane
