/*
 * Builds the page on EmptyState with the warning icon, the fixed title and a message chosen by the
 * file's problem. It adds one action: the item's file name in the system's fixed-pitch font at
 * caption size.
 */
#include "UI/Main/UnreadableItemPage.h"

#include <QFontDatabase>

#include "Main/UnreadableItemText.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/Theme/Theme.h"

namespace drovane {

UnreadableItemPage::UnreadableItemPage(const UnreadableItem& item, QWidget* parent)
    : EmptyState(Codicon::warning, titleText, UnreadableItemText::pageMessage(item.problem), parent),
      item_(item),
      file_(new ElidedLabel(Qt::ElideMiddle, Qt::AlignHCenter | Qt::AlignVCenter)) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::caption().pixelSize());  // the theme sizes its fonts in pixels
    file_->setFont(mono);
    file_->setColor(&Theme::secondary);
    file_->setText(UnreadableItemText::fileName(item.id));
    // Ignoring the width hint lets the layout give the label less than its text needs, so the
    // middle elision actually happens.
    file_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // the pane's width, never wider
    addAction(file_);
}

}  // namespace drovane
