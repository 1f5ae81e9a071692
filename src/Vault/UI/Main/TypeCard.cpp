/*
 * Builds the card's body as a column: a heading with the kind's tile and its elided name, the
 * count with its unit word, and the dot chart of the weekly figures. The body goes into a
 * CardButton in the kind's accent, whose clicks run onPress. countText and unitText read the two
 * figure labels back.
 */
#include "UI/Main/TypeCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Main/OverviewFigures.h"
#include "UI/Main/CardButton.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/DotMatrix.h"
#include "UI/Theme/IconTile.h"
#include "UI/Theme/Theme.h"

namespace drovane {

TypeCard::TypeCard(ItemType type, size_t count, std::vector<int> weekly, std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), type_(type) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* name = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter);
    name->setFont(Theme::headline());
    name->setText(QString::fromStdString(type.displayName()));
    name->setColor(&Theme::primary);
    heading->addWidget(new IconTile(type, 22), 0, Qt::AlignVCenter);
    heading->addWidget(name, 1, Qt::AlignVCenter);
    column->addLayout(heading);

    // The count and its unit share the first baseline: the unit sits at the bottom of the taller count's line.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    // The count is a size_t, so it is widened to qulonglong for QString::number.
    count_ = new QLabel(QString::number(qulonglong(count)));
    count_->setFont(Theme::hero());
    unit_ = new QLabel(OverviewFigures::itemsWord(count));
    unit_->setFont(Theme::caption());
    Theme::setTextColor(unit_, &Theme::secondary);
    // Both labels are aligned by their bottom edges, and the larger font has the deeper descent. A
    // bottom margin of the difference lifts the unit's baseline to the count's. Example: descents
    // of 8 and 3 give a 5-point margin. A negative difference becomes 0.
    const int baselineShift = count_->fontMetrics().descent() - unit_->fontMetrics().descent();
    unit_->setContentsMargins(0, 0, 0, std::max(0, baselineShift));
    figures->addWidget(count_, 0, Qt::AlignBottom);
    figures->addWidget(unit_, 0, Qt::AlignBottom);
    figures->addStretch(1);
    column->addLayout(figures);

    // The weekly figures are moved into the chart and drawn in the kind's accent.
    chart_ = new DotMatrix(std::move(weekly), Theme::accent(type), 4, 4, 3);
    column->addWidget(chart_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new CardButton(16, Theme::accent(type), body, OverviewFigures::typeCardHelp(type));
    button_->setAccessibleName(QString::fromStdString(type.displayName()));
    // onPress is moved into the slot and runs on each click of the card.
    connect(button_, &QAbstractButton::clicked, this, [onPress = std::move(onPress)] { onPress(); });
    layout->addWidget(button_);
    // Fixed vertically, so grid rows keep the card's natural height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString TypeCard::countText() const { return count_->text(); }
QString TypeCard::unitText() const { return unit_->text(); }

}  // namespace drovane
