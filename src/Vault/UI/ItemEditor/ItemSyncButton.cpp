/*
 * Shows and changes one item's sync choice. The widget keeps the item's overview and a reference
 * to the coordinator, and works out its look each time from the coordinator's selection instead of
 * storing it. A click opens the shared menu panel with the entries from menuItems, and a chosen
 * entry writes the choice back through the coordinator. The coordinator's selectionChanged signal
 * then calls refresh, so the button redraws through that signal and not from the menu action
 * itself. setOverview must be called when the item changes so that inclusion is worked out again
 * against the new overview.
 */
#include "UI/ItemEditor/ItemSyncButton.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButtonStyle.h"
#include "UI/Icons/IconFont.h"
#include "UI/Popup/MenuPanelController.h"

namespace drovane {

namespace {

using Choice = SyncCoordinator::ItemSyncChoice;

// Icon, text and a faint chevron saying that a menu opens.
class SyncPill : public PillButtonStyle {
  public:
    explicit SyncPill(QWidget* parent) : PillButtonStyle(PillKind::secondary, false, parent) {}
    void show(Codicon icon, const QString& text) {
        icon_ = icon;
        setText(text);
        setAccessibleName(text);
        labelChanged();
    }

  protected:
    // Widths are in pixels. The label is the icon glyph, a gap, the text, a gap, then the chevron,
    // so text 60 wide gives 13 + 6 + 60 + 6 + 10 = 95.
    static constexpr double spacing = 6, glyph = 13, chevron = 10;
    double labelWidth() const override {
        return glyph + spacing + QFontMetricsF(labelFont()).horizontalAdvance(text()) + spacing + chevron;
    }
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) override {
        IconFont::draw(painter, icon_, QRectF(rect.left(), rect.center().y() - glyph / 2, glyph, glyph), glyph, color);
        painter.setFont(labelFont());
        painter.setPen(color);
        // The text box starts after the glyph and its gap and ends a gap before the chevron, so
        // the text is laid out only in the space between the two icons.
        const QRectF textRect(rect.left() + glyph + spacing, rect.top(), rect.width() - 2 * spacing - glyph - chevron,
                              rect.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        QColor faint = color;
        // The chevron uses the label colour at 60% of its alpha, so it follows whatever colour the
        // pill paints its label in while staying fainter than the text.
        faint.setAlphaF(faint.alphaF() * 0.6);
        IconFont::draw(painter, Codicon::chevronDown,
                       QRectF(rect.right() - chevron, rect.center().y() - chevron / 2, chevron, chevron), chevron,
                       faint);
    }

  private:
    Codicon icon_ = Codicon::lock;
};

}  // namespace

ItemSyncButton::ItemSyncButton(SyncCoordinator& sync, ItemOverview overview, bool labels, QWidget* parent)
    : QWidget(parent), sync_(sync), overview_(std::move(overview)), labels_(labels) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // labels_ picks the form: a SyncPill with text, or a round IconButton of size 30. button_
    // keeps only the base type, and refresh casts it back using the same flag, so the flag and the
    // widget must stay paired.
    if (labels_)
        button_ = new SyncPill(this);
    else
        button_ = new IconButton(Codicon::lock, {}, PillKind::secondary, 30, this);
    layout->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &ItemSyncButton::open);
    // The button follows selection changes made anywhere, including those made from its own menu.
    connect(&sync_, &SyncCoordinator::selectionChanged, this, &ItemSyncButton::refresh);
    refresh();
}

void ItemSyncButton::setOverview(ItemOverview overview) {
    overview_ = std::move(overview);
    refresh();
}

// The choice is not stored here; it is read from the coordinator's current selection for this
// item's id on every call.
Choice ItemSyncButton::choice() const { return SyncCoordinator::choice(sync_.selection(), overview_.id()); }

bool ItemSyncButton::included() const { return sync_.selection().includes(overview_); }

QString ItemSyncButton::labelText() const { return included() ? "Sync allowed" : "Local only"; }

void ItemSyncButton::refresh() {
    const Codicon icon = included() ? Codicon::cloudUpload : Codicon::lock;
    const QString tip =
        included() ? "This item goes to your other computers with each sync. Click to change."
                   : "This item stays on this computer and never goes to your other computers. Click to change.";
    if (labels_) {
        static_cast<SyncPill*>(button_)->show(icon, labelText());
        button_->setToolTip(tip);
    } else {
        auto* round = static_cast<IconButton*>(button_);
        round->setIcon(icon);
        round->setHelp(tip);
        // Named as the pill reads; the tip says what a click does.
        round->setAccessibleName(labelText());
        round->setAccessibleDescription(tip);
    }
}

std::vector<MenuItem> ItemSyncButton::menuItems() {
    struct Entry {
        const char* title;
        const char* subtitle;
        Codicon icon;
        Choice choice;
    };
    // The table's order is the order the menu shows its entries.
    static const Entry entries[] = {
        {"Follow the category", "Allowed when its category is", Codicon::sync, Choice::followCategory},
        {"Allow sync", "Whatever its category says", Codicon::cloudUpload, Choice::always},
        {"Keep on this computer", "Never leaves this computer", Codicon::lock, Choice::never},
    };
    const Choice current = choice();
    std::vector<MenuItem> items;
    for (const auto& entry : entries) {
        MenuItem item;
        item.title = entry.title;
        item.subtitle = QString(entry.subtitle);
        item.icon = entry.icon;
        item.checked = entry.choice == current;
        // The action captures a QPointer to the coordinator and the item id by value, not this. An
        // entry chosen after the coordinator is gone therefore does nothing.
        item.action = [sync = QPointer<SyncCoordinator>(&sync_), choice = entry.choice, id = overview_.id()] {
            if (sync) sync->setChoice(choice, id);
        };
        items.push_back(std::move(item));
    }
    return items;
}

void ItemSyncButton::open() {
    // A button that is not on screen has nowhere to anchor the panel, so the click is ignored.
    if (!button_->isVisible()) return;
    MenuPanelController::shared().show(menuItems(), button_, 250, true);
}

}  // namespace drovane
