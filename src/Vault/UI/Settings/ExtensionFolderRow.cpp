/*
 * Builds the settings row that shows a folder's title above its path, with a copy button and an
 * open button beside them. The path label keeps the whole text in full_ and in its tooltip, and
 * shortens it in the middle again on every text change and every resize. setFolder stores the path
 * before it fills the labels. Both button lambdas read path_ at click time, so a click reports the
 * folder that was set last.
 */
#include "UI/Settings/ExtensionFolderRow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "UI/Buttons/IconButton.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void MiddleElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    elide();
}

// Only the width is lowered, to 40, so a long path never forces the row wider; the height stays
// what QLabel asks for.
QSize MiddleElidedLabel::minimumSizeHint() const { return {40, QLabel::minimumSizeHint().height()}; }

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Elides from full_, not from text(), so widening the label brings back characters that a narrower
// width had cut; contentsRect leaves out the margins.
void MiddleElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width())); }

ExtensionFolderRow::ExtensionFolderRow(QWidget* parent)
    : QWidget(parent),
      title_(new QLabel),
      pathLabel_(new MiddleElidedLabel),
      copy_(new IconButton(Codicon::copy, QStringLiteral("Copy path"), PillKind::secondary, 26)),
      open_(new IconButton(Codicon::folderOpened, QStringLiteral("Open in File Manager"), PillKind::secondary, 26)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_->setFont(Theme::caption());
    texts->addWidget(title_);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    pathLabel_->setFont(mono);
    Theme::setTextColor(pathLabel_, &Theme::secondary);
    texts->addWidget(pathLabel_);
    layout->addLayout(texts, 1);
    layout->addWidget(copy_, 0, Qt::AlignVCenter);
    layout->addWidget(open_, 0, Qt::AlignVCenter);
    connect(copy_, &IconButton::clicked, this, [this] { emit copyRequested(path_); });
    connect(open_, &IconButton::clicked, this, [this] { emit openRequested(path_); });
}

void ExtensionFolderRow::setFolder(const QString& title, std::filesystem::path path) {
    path_ = std::move(path);
    title_->setText(title);
    pathLabel_->setFullText(QString::fromStdString(path_.string()));
}

}  // namespace drovane
