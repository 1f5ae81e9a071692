/*
 * Draws one quick-access result and forwards the pointer to the model. The layout holds only the
 * kind's tile, while paintEvent draws the selection fill, title, detail line and star itself,
 * placing them with the same padding constants the layout uses. The row keeps a copy of the item
 * and a selected flag fixed at construction, so a changed selection shows only once the search
 * face rebuilds its rows.
 */
#include "UI/QuickAccess/QuickAccessRow.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "Main/ItemRowText.h"
#include "QuickAccess/QuickAccessModel.h"
#include "UI/Icons/IconFont.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

constexpr int tileSize = 26;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr int spacing = 10;
constexpr int starSize = 11;

QFont titleFont() { return Theme::weighted(Theme::body(), QFont::Medium); }

}  // namespace

QuickAccessRow::QuickAccessRow(const ItemOverview& item, bool selected, QuickAccessModel& model, QWidget* parent)
    : QWidget(parent), item_(item), selected_(selected), model_(model) {
    setMouseTracking(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->addWidget(new IconTile(item_.type, tileSize), 0, Qt::AlignVCenter);
    // The stretch keeps the tile at the left and leaves the rest of the row empty for the text
    // that paintEvent draws there.
    layout->addStretch(1);
    setAccessibleName(QString::fromStdString(item_.title));
}

Theme::SolidFill QuickAccessRow::selectedSolid(ItemType type) {
    // The accent is made solid against the panel's opaque fill, so the text colours returned with
    // it suit what actually stands under the row.
    return Theme::solidFill(Theme::accent(type), {QuickAccessPanel::surfaceFill()});
}
QColor QuickAccessRow::selectedFill(ItemType type) { return selectedSolid(type).fill; }

QString QuickAccessRow::detailLine() const { return ItemRowText::subtitle(item_); }

QSize QuickAccessRow::sizeHint() const {
    // The row is as tall as the taller of tile and text, plus padding: with 31 pixels of text, the
    // hint is 31 + 12 = 43.
    const int text = QFontMetrics(titleFont()).height() + 1 + QFontMetrics(Theme::caption()).height();
    return {200, std::max(tileSize, text) + 2 * verticalPadding};
}

void QuickAccessRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) painter.fillPath(Theme::continuousRoundedRect(QRectF(rect()), 8), selectedFill(item_.type));

    // The text starts at 10 + 26 + 10 = 46, just right of the tile.
    const int textLeft = horizontalPadding + tileSize + spacing;
    const int starRoom = item_.favorite ? starSize + spacing : 0;
    // At a width of 400, a favourite leaves 400 − 46 − 10 − 21 = 323 for the text.
    const int textWidth = width() - textLeft - horizontalPadding - starRoom;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics detailMetrics(Theme::caption());
    const QString detail = detailLine();
    // Without a detail line, only the title's height is centred, so the title sits in the row's
    // middle.
    const int textHeight = titleMetrics.height() + (detail.isEmpty() ? 0 : 1 + detailMetrics.height());
    int y = (height() - textHeight) / 2;

    painter.setFont(titleFont());
    painter.setPen(selected_ ? selectedTitleColor(item_.type) : Theme::primary());
    painter.drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(QString::fromStdString(item_.title), Qt::ElideRight, textWidth));
    if (!detail.isEmpty()) {
        y += titleMetrics.height() + 1;
        painter.setFont(Theme::caption());
        painter.setPen(selected_ ? selectedDetailColor(item_.type) : Theme::secondary());
        painter.drawText(QRect(textLeft, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         detailMetrics.elidedText(detail, Qt::ElideRight, textWidth));
    }
    if (item_.favorite) {
        const QRectF star(width() - horizontalPadding - starSize, (height() - starSize) / 2.0, starSize, starSize);
        IconFont::draw(painter, Codicon::starFull, star, starSize,
                       selected_ ? selectedTitleColor(item_.type) : Theme::yellow());
    }
}

void QuickAccessRow::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // A row that is already selected doesn't call select again on each move within it.
    if (!selected_) model_.select(item_.id());
}

void QuickAccessRow::mousePressEvent(QMouseEvent* event) {
    // Only the left button activates; other buttons go to the base class.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    model_.activate(item_.id());
}

}  // namespace drovane
