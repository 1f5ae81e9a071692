#pragma once
// One row of a popup menu, built by callers and listed by MenuPanelController::show.

#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

#include "UI/Icons/Codicon.h"
#include "UUID.h"

namespace drovane {

struct MenuItem {
    UUID id = UUID::random();  // identity of the row; build a fresh one for every item
    QString title;             // shown verbatim
    std::optional<Codicon> icon;
    std::optional<QPixmap> image;  // wins over `icon` when both are set
    std::optional<QString> subtitle;
    bool checked = false;
    std::function<void()> action;  // runs after the popup has closed
};

}  // namespace drovane
