/*
 * Builds the SidebarCategoryRows used by the sidebar's tests. Its row factory makes a MenuRow per
 * category, with the category's MotionTile and a "Delete…" menu, and its count setter casts the
 * widget back to MenuRow. Its draft factory makes a PlainDraftRow that reads the flow's pending
 * draft when built and on each edit, commits on Return and cancels on Escape.
 */
#include "PlainCategoryRows.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include "Main/SidebarCategoryFlow.h"
#include "UI/Inputs/PlainField.h"
#include "UI/Look/LookTile.h"
#include "UI/Main/MenuRow.h"
#include "UI/MotionTile/MotionTile.h"
#include "UI/Theme/Theme.h"

namespace drovane::test {
namespace {

// The stand-in draft row: the draft's tile and its name field on a faint rounded background, 30 points high.
class PlainDraftRow : public QWidget {
  public:
    // Falls back to a default draft when none is pending.
    explicit PlainDraftRow(SidebarCategoryFlow& flow) : flow_(flow) {
        const CategoryDraft draft = flow_.draft().value_or(CategoryDraft());
        setFixedHeight(30);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->setSpacing(8);
        tile_ = new LookTile(draft.iconName, draft.colorName, 22);
        layout->addWidget(tile_);
        field_ = new QLineEdit(draft.name);
        PlainField::apply(field_);
        field_->setPlaceholderText(QStringLiteral("Name, then Return"));
        field_->setAccessibleName(QStringLiteral("Category name"));
        field_->installEventFilter(this);
        layout->addWidget(field_, 1);
        // textEdited fires only for the user's edits. The current draft is copied so its icon and
        // colour are kept and only the name changes. Without a pending draft, the flow ignores the
        // edit.
        connect(field_, &QLineEdit::textEdited, this, [this](const QString& name) {
            CategoryDraft edited = flow_.draft().value_or(CategoryDraft());
            edited.name = name;
            flow_.editDraft(edited);
        });
        // Return commits only while a draft is pending.
        connect(field_, &QLineEdit::returnPressed, this, [this] {
            if (flow_.draft()) flow_.commit(*flow_.draft());
        });
    }

  protected:
    // Escape is consumed here, so the line edit never receives it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == field_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            flow_.cancelDraft();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // Focus on show lets typing go straight into the name field.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        field_->setFocus(Qt::OtherFocusReason);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Theme::continuousRoundedRect(QRectF(rect()), 8), Theme::withOpacity(Theme::primary(), 0.06));
    }

  private:
    SidebarCategoryFlow& flow_;
    LookTile* tile_;
    QLineEdit* field_;
};

}  // namespace

SidebarCategoryRows plainCategoryRows(MainWindowState& state, MenuLookStore& looks) {
    SidebarCategoryRows rows;
    // state and looks are captured by reference, so they must outlive every row made.
    rows.row = [&state, &looks](const CategoryInfo& category, size_t count, std::function<void()> onDelete) {
        auto* row = new MenuRow(
            state, SidebarSelection::category(category.id), category.name, count, std::nullopt,
            [&category](IconPulse* pulse) { return new MotionTile(category.iconName, category.colorName, 22, pulse); },
            looks);
        // Each row's menu holds its own copy of onDelete.
        row->setContextMenuBuilder(
            [onDelete](QMenu& menu) { menu.addAction(QStringLiteral("Delete\u2026"), onDelete); });
        return row;
    };
    // The cast holds only for widgets made by rows.row.
    rows.setCount = [](QWidget* row, size_t count) { static_cast<MenuRow*>(row)->setCount(count); };
    rows.draftRow = [](SidebarCategoryFlow& flow) { return new PlainDraftRow(flow); };
    return rows;
}

}  // namespace drovane::test
