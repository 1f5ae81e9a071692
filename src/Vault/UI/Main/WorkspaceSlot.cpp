/*
 * A widget named `name` that shows only that name, as a centred, word-wrapped caption in the
 * tertiary colour with no margins.
 */
#include "UI/Main/WorkspaceSlot.h"

#include <QLabel>
#include <QVBoxLayout>

#include "UI/Theme/Theme.h"

namespace drovane {

// The object name is the shown text, so the widget can be found by the same name it displays.
WorkspaceSlot::WorkspaceSlot(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(name, this);
    label->setFont(Theme::caption());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    Theme::setTextColor(label, Theme::tertiary());
    layout->addWidget(label);
}

}  // namespace drovane
