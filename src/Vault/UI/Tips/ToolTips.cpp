#include "UI/Tips/ToolTips.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QStringList>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace drovane::ToolTips {
namespace {

// A table of a fixed width is the one rich-text block the tooltip lays out at the width it is given rather than at
// a width of its own guessing; its cell wraps the text there.
const QString opening =
    QStringLiteral("<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr><td style=\"white-space:pre-wrap\">");
const QString closing = QStringLiteral("</td></tr></table>");
const QString openingStart = opening.left(opening.indexOf(QLatin1Char('%')));

class Fitter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Before the widget's own handling shows its tooltip: that handling then shows the fitted text.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString tip = widget->toolTip();
        if (tip.isEmpty()) return false;
        const QString fit = fitted(tip);
        if (fit != tip) widget->setToolTip(fit);
        return false;
    }
};

}  // namespace

QString fitted(const QString& text) {
    if (text.isEmpty() || text.startsWith(openingStart)) return text;
    const QFontMetricsF metrics(QToolTip::font());
    double longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    if (longest <= widest && !text.contains(QLatin1Char('\n')) && !Qt::mightBeRichText(text)) return text;
    // Rounded up, and a point more: a line exactly as wide as the cell would still wrap.
    const int width = int(std::ceil(std::min<double>(longest, widest))) + 1;
    return opening.arg(width) + text.toHtmlEscaped() + closing;
}

QString plainText(const QString& tip) {
    if (!tip.startsWith(openingStart) || !tip.endsWith(closing)) return tip;
    const qsizetype start = tip.indexOf(QLatin1Char('>'), tip.indexOf(QStringLiteral("<td"))) + 1;
    QString text = tip.mid(start, tip.size() - closing.size() - start);
    // The reverse of toHtmlEscaped, the ampersand last.
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

void install() {
    static Fitter* fitter = nullptr;
    if (fitter) return;
    fitter = new Fitter(qApp);
    qApp->installEventFilter(fitter);
}

}  // namespace drovane::ToolTips
