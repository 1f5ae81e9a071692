/*
 * Builds a vertically centred column of a 36-pixel glyph, a title and a wrapped detail line in the
 * secondary colour, and lets the detail text be read and replaced afterwards.
 */
#include "App/PlaceholderView.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "UI/Icons/Icon.h"
#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The detail label's fixed width; its minimum-height calculation uses the same value so the
// wrapped text gets exactly the height it needs at this width.
constexpr int detailWidth = 420;

}  // namespace

PlaceholderView::PlaceholderView(Codicon glyph, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title)), detail_(new QLabel(detail)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(10);
    // The stretches before and after the three widgets share the spare height, keeping them
    // centred vertically.
    layout->addStretch();
    auto* icon = new Icon(glyph, 36);
    icon->setColor(Theme::secondary());
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    title_->setFont(Theme::title());
    title_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title_);
    detail_->setFont(Theme::body());
    detail_->setAlignment(Qt::AlignHCenter);
    detail_->setWordWrap(true);
    detail_->setFixedWidth(detailWidth);
    // heightForWidth can return -1 when a label gives no height-for-width, which max turns into
    // zero.
    detail_->setMinimumHeight(std::max(0, detail_->heightForWidth(detailWidth)));
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary());
    detail_->setPalette(palette);
    layout->addWidget(detail_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

QString PlaceholderView::title() const { return title_->text(); }
QString PlaceholderView::detail() const { return detail_->text(); }
// Recomputes the minimum height after the text changes, because a longer or shorter detail wraps
// to a different number of lines.
void PlaceholderView::setDetail(const QString& detail) {
    detail_->setText(detail);
    // A wrapped label asks its layout for the height of its hinted width, not of the one it has.
    detail_->setMinimumHeight(std::max(0, detail_->heightForWidth(detailWidth)));
}

}  // namespace drovane
