#include "UI/Main/UnreadableItemPage.h"

#include <QFontDatabase>

#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

UnreadableItemPage::UnreadableItemPage(const UUID& id, QWidget* parent)
    : EmptyState(Codicon::warning, titleText, messageText, parent),
      id_(id),
      file_(new ElidedLabel(Qt::ElideMiddle, Qt::AlignHCenter | Qt::AlignVCenter)) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::caption().pixelSize());  // the theme sizes its fonts in pixels
    file_->setFont(mono);
    file_->setColor(&Theme::secondary);
    file_->setText(QStringLiteral("items/") + QString::fromStdString(id.uuidString()) + QStringLiteral(".vitem"));
    file_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // the pane's width, never wider
    addAction(file_);
}

}  // namespace drovane
