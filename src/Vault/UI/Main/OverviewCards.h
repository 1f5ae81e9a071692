#pragma once
// The Overview page of the detail pane (shown for the `home` selection or none): a header with the vault's counts,
// four summary cards (Items, Rotate soon, Sync, Security) and one card per kind with its count and sixteen-week
// activity. The cards that lead somewhere set the window's selection (Items: all; Rotate soon: the stale list,
// while there is one; a kind: that kind). Read-only: it changes nothing in the vault.
//
// Everything is computed afresh from the session and the synchroniser whenever one of their published values
// changes (and "autoLockMinutes" is read then, not observed); the present moment comes from `now` at each
// rendering. The grids' column counts follow the page's measured width (OverviewColumns), 900 before the first
// measurement; the content is at most 1,180 points wide, centred.

#include <QScrollArea>
#include <functional>
#include <vector>

#include "Model/Timestamp.h"

class QLabel;
class QGridLayout;

namespace drovane {

class MainWindowState;
class SummaryCard;
class SyncCoordinator;
class TypeCard;
class VaultSession;

class OverviewCards : public QScrollArea {
    Q_OBJECT
  public:
    // `sync` may be null (no synchroniser: the Sync card reads Off). `now` is the wall clock. The references must
    // outlive the page.
    OverviewCards(VaultSession& session, SyncCoordinator* sync, MainWindowState& state,
                  std::function<Timestamp()> now = &drovane::now, QWidget* parent = nullptr);

    // The page's width as last measured (the viewport's), and the column counts it gives.
    double measuredWidth() const { return width_; }
    int summaryColumns() const;
    int typeColumns() const;

    QString subtitle() const;
    // Items, Rotate soon, Sync, Security.
    const std::vector<SummaryCard*>& summaryCards() const { return summaryCards_; }
    // One per user kind, in declaration order.
    const std::vector<TypeCard*>& typeCards() const { return typeCards_; }
    // The centred content column (at most 1,180 points wide).
    QWidget* content() const { return content_; }

    // Builds the page again from the current state.
    void refresh();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rebuildSummary();
    void rebuildTypes();
    void measure();
    // Puts `section` where `slot` stands (or at `index` of the column the first time) and keeps it in `slot`.
    void place(QWidget*& slot, QWidget* section, int index);

    VaultSession& session_;
    SyncCoordinator* sync_;
    MainWindowState& state_;
    std::function<Timestamp()> now_;
    double width_;

    QWidget* content_;
    QLabel* subtitle_;
    QWidget* summaryGrid_ = nullptr;
    QWidget* typeGrid_ = nullptr;
    std::vector<SummaryCard*> summaryCards_;
    std::vector<TypeCard*> typeCards_;
};

}  // namespace drovane
