#pragma once
// Pixels as a real window shows them, for tests that measure what a person sees.

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

namespace drovane::test {

// `widget` as its window shows it, the window's own pixels around it included.
QImage shown(const QWidget* widget);

// The colour that covers most of `area`: the fill under whatever is drawn there.
QColor commonest(const QImage& picture, const QRect& area);

}  // namespace drovane::test
