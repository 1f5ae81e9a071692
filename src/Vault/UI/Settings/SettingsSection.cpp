/*
 * Builds each section as a column of title, card and note, and records every card row with the
 * divider added above it, so that updateRules can show a divider only between two rows that are
 * both visible.
 */
#include "UI/Settings/SettingsSection.h"

#include <QLabel>
#include <QVBoxLayout>

#include "UI/Theme/Card.h"
#include "UI/Theme/Divider.h"
#include "UI/Theme/Theme.h"

namespace drovane {

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    title_ = new QLabel(title);
    title_->setFont(Theme::headline());
    // The label is made even for an empty title and only hidden, so titleLabel() never returns
    // null.
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);

    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    layout->addWidget(new Card(12, std::nullopt, false, rows));

    note_ = new QLabel;
    note_->setFont(Theme::caption());
    note_->setWordWrap(true);
    Theme::setTextColor(note_, &Theme::secondary);
    note_->hide();
    layout->addWidget(note_);
}

void SettingsSection::addRow(QWidget* row) {
    QWidget* rule = nullptr;
    // Only the first row goes without a divider; each later row gets its own, recorded with it,
    // whether or not the rows before it are hidden.
    if (!rows_.empty()) {
        rule = new Divider;
        rowsLayout_->addWidget(rule);
    }
    rowsLayout_->addWidget(row);
    rows_.emplace_back(row, rule);
    updateRules();
}

void SettingsSection::setRowVisible(QWidget* row, bool visible) {
    for (auto& [candidate, rule] : rows_) {
        if (candidate == row) row->setVisible(visible);
    }
    updateRules();
}

void SettingsSection::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

// A rule stands above a visible row that has a visible row before it.
void SettingsSection::updateRules() {
    bool anyBefore = false;
    for (auto& [row, rule] : rows_) {
        // isHidden reads the row's own flag, so the rules come out right even before the section
        // is on screen, when isVisible would be false for every row. With rows A hidden, B and C
        // shown, B's rule stays hidden and C's shows.
        const bool shown = !row->isHidden();
        if (rule) rule->setVisible(shown && anyBefore);
        anyBefore = anyBefore || shown;
    }
}

}  // namespace drovane
