#pragma once
// Draws one row of the item list from the item's overview alone: the kind's tile (28 points), the title (body,
// medium) with a yellow star for a favourite, the user name and first host below it (caption, secondary), the
// local-only lock mark (11, tertiary, tool tip "Stays on this computer") while a sync method is configured and this
// computer keeps the item, and how long ago it changed (caption, tertiary, never cut: the text column gives way).
// The row of an item whose file cannot be read has an orange tile with a warning, "Unreadable item" and what is wrong
// with which file (UnreadableItemText::rowLine: the words whole where they fit, the file's identifier cut in its middle
// where the row is narrow, always keeping both its ends; whole in the tooltip), and no time.
// The selected row is filled with the accent as a solid fill that stands out from the list's card, its text in the
// colours that read on it (Theme::accentSolid); a hovered one gets a faint fill. A title or second line cut short ends
// in an ellipsis and reads whole in a tooltip. Rows are painted, not widgets, so a list of any length stays quick. Main
// thread only.

#include <QFontMetrics>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"
#include "Store/ItemFileProblem.h"

namespace drovane {

class SyncCoordinator;

class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int tileSize = 28;
    static constexpr int spacing = 12;
    static constexpr int verticalPadding = 4;
    static constexpr int horizontalPadding = 8;
    static constexpr int rowGap = 2;  // between the highlights of neighbouring rows
    static constexpr int starSize = 10;
    static constexpr int markSize = 11;

    // Where each part of a row goes within `rect`; `star` and `mark` only when they are shown. A title or subtitle
    // is cut when its rectangle is narrower than its text.
    struct Layout {
        QRect tile, title, subtitle, time;
        std::optional<QRect> star, mark;
        bool titleCut = false, subtitleCut = false;
    };
    // The same for the row of an item whose file cannot be read; its subtitle is unreadableLine's.
    Layout unreadableLayout(const QRect& rect, const UnreadableItem& item) const;
    // The second line of an unreadable row as it shows in `width`: what is wrong whole and the file's name with its
    // identifier cut in its middle to fit, four characters kept at each end at least; narrower, the identifier alone
    // without the folder and extension every file shares; narrower still, the words cut at their end before the
    // identifier is cut below four characters at each end, so rows side by side never read alike. `cut` tells whether
    // anything was left out.
    static QString unreadableLine(const UnreadableItem& item, const QFontMetrics& metrics, int width,
                                  bool* cut = nullptr);

    // `sync` (may be null: no marks) is read at every paint; `clock` gives the time the ages count to.
    ItemRowDelegate(SyncCoordinator* sync, std::function<Timestamp()> clock, QObject* parent = nullptr);

    bool showsLocalOnlyMark(const ItemOverview& item) const;
    Layout layout(const QRect& rect, const ItemOverview& item) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tooltip of a row in `rect` where the pointer rests at `pos`, and the part it belongs to: the mark's, or the
    // whole title or second line where it is cut short; an empty text elsewhere.
    struct Tip {
        QString text;
        QRect area;
    };
    Tip toolTipAt(const QRect& rect, const ItemOverview& item, const QPoint& pos) const;
    // For an unreadable row: the whole description (UnreadableItemText::description) on its second line when cut.
    Tip toolTipAt(const QRect& rect, const UnreadableItem& item, const QPoint& pos) const;
    // Shows toolTipAt.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static int rowHeight();

  private:
    void paintHighlight(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintUnreadable(QPainter* painter, const QStyleOptionViewItem& option, const UnreadableItem& item) const;

    SyncCoordinator* sync_;
    std::function<Timestamp()> clock_;
};

}  // namespace drovane
