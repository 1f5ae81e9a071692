#include "UI/ItemDetail/HistoryCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "UI/Buttons/PillButton.h"
#include "UI/ItemDetail/ItemDates.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/HoverHighlight.h"
#include "UI/Theme/SectionLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

HistoryCard::HistoryCard(const std::vector<SecretRevision>& history, std::function<void(const QString&)> copy,
                         QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* heading = new SectionLabel(QStringLiteral("History"), this);
    heading->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(heading);
    for (const SecretRevision& revision : history) {
        auto* row = new QWidget(this);
        row->setFixedHeight(32);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        auto* field = new QLabel(Theme::label(QString::fromStdString(revision.field)), row);
        field->setFont(Theme::body());
        line->addWidget(field);
        // In a narrow pane the date gives way (ending in an ellipsis) rather than push Copy out of the card.
        auto* date = new ElidedLabel(Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter, row);
        date->setText(ItemDates::minuteText(revision.changedAt));
        date->setFont(Theme::caption());
        date->setColor(Theme::secondary());
        line->addWidget(date, 1);
        auto* button = new PillButton(QStringLiteral("Copy"), Codicon::copy, PillKind::ghost, true, row);
        connect(button, &PillButton::clicked, this,
                [copy, value = QString::fromStdString(revision.value)] { copy(value); });
        line->addWidget(button);
        HoverHighlight::install(row, 8);
        layout->addWidget(row);
        copyButtons_.push_back(button);
    }
}

}  // namespace drovane
