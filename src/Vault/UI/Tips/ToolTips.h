#pragma once
// Tooltips as the whole program shows them: plain text, on one line while it is no wider than a sentence
// (`widest`), else wrapped at that width, at word breaks where it has them and anywhere in a word longer than a line
// (an address, a path); line breaks and runs of blanks kept. The desktop's tooltip would otherwise lay out any text
// it takes for rich text in a narrow box of a few words a line, and show a value that looks like markup as markup.
//
// install() applies this to every widget's own tooltip (QWidget::setToolTip) as it is about to show; code that
// shows a tooltip itself (QToolTip::showText) passes its text through fitted(). Main thread only.

#include <QString>

namespace drovane::ToolTips {

// The widest a tooltip's text runs before it wraps, in points.
inline constexpr int widest = 420;

// `text` in the form the desktop's tooltip lays out as described above: unchanged when it is one line that fits
// and cannot be taken for markup, else a wrapping block of the same text. Fitting a fitted text changes nothing.
QString fitted(const QString& text);

// The plain text of `tip`, fitted or not: what the tooltip reads.
QString plainText(const QString& tip);

// Makes every widget's tooltip show fitted (once; later calls do nothing).
void install();

}  // namespace drovane::ToolTips
