#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "Session/FieldLabel.h"
#include "UI/Categories/CategoryStyle.h"
#include "UI/Theme/ReadablePalette.h"

namespace drovane::Theme {
namespace {

QFont systemFont(int size, std::optional<QFont::Weight> weight) {
    QFont font = QApplication::font();
    font.setPixelSize(size);
    if (weight) font.setWeight(*weight);
    return font;
}

// The colours the program put on one widget, asked again of their sources whenever the widget's palette changes: the
// application's palette changing reaches a window as an ApplicationPaletteChange and every widget inside it as a
// PaletteChange; a new style (the desktop's theme may bring one) as a StyleChange.
class FollowedColours : public QObject {
  public:
    explicit FollowedColours(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("drovane-followed-colours"));
        widget->installEventFilter(this);
    }

    static FollowedColours& of(QWidget* widget) {
        if (auto* found = widget->findChild<FollowedColours*>(QStringLiteral("drovane-followed-colours"),
                                                              Qt::FindDirectChildrenOnly))
            return *found;
        return *new FollowedColours(widget);
    }

    void setColour(QPalette::ColorRole role, std::function<QColor()> colour) {
        colours_[role] = std::move(colour);
        apply();
    }
    void setSheet(std::function<QString()> sheet) {
        sheet_ = std::move(sheet);
        apply();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange || type == QEvent::StyleChange)
            apply();
        return false;
    }

  private:
    // Setting the palette or the style sheet is itself such a change: unchanged colours end the round.
    void apply() {
        QPalette palette = widget_->palette();
        bool changed = false;
        for (const auto& [role, colour] : colours_) {
            const QColor wanted = colour();
            const auto holds = [&](QPalette::ColorGroup group) { return palette.color(group, role) == wanted; };
            if (holds(QPalette::Active) && holds(QPalette::Inactive) && holds(QPalette::Disabled)) continue;
            palette.setColor(role, wanted);
            changed = true;
        }
        if (changed) widget_->setPalette(palette);
        if (sheet_) {
            const QString sheet = sheet_();
            if (widget_->styleSheet() != sheet) widget_->setStyleSheet(sheet);
        }
    }

    QWidget* widget_;
    std::map<QPalette::ColorRole, std::function<QColor()>> colours_;
    std::function<QString()> sheet_;
};

}  // namespace

const QFont& hero() {
    // Qt 6.4 cannot ask for tabular digits; the system font's digits are tabular by default.
    static const QFont font = systemFont(28, QFont::Light);
    return font;
}
const QFont& title() {
    static const QFont font = systemFont(20, QFont::DemiBold);
    return font;
}
const QFont& headline() {
    static const QFont font = systemFont(13, QFont::DemiBold);
    return font;
}
const QFont& body() {
    static const QFont font = systemFont(13, std::nullopt);
    return font;
}
const QFont& caption() {
    static const QFont font = systemFont(11, std::nullopt);
    return font;
}
const QFont& label() {
    static const QFont font = systemFont(11, QFont::Medium);
    return font;
}

QFont weighted(const QFont& font, QFont::Weight weight) {
    QFont result = font;
    result.setWeight(weight);
    return result;
}

bool isDark() { return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }

void setColor(QWidget* widget, QPalette::ColorRole role, std::function<QColor()> color) {
    FollowedColours::of(widget).setColour(role, std::move(color));
}
void setStyleSheet(QWidget* widget, std::function<QString()> sheet) {
    FollowedColours::of(widget).setSheet(std::move(sheet));
}
void setTextColor(QWidget* widget, std::function<QColor()> color) {
    setColor(widget, QPalette::WindowText, std::move(color));
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor mix(const QColor& from, const QColor& to, double fraction) {
    const auto blend = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

QColor canvas() { return QApplication::palette().color(QPalette::Window); }
QColor card() { return QApplication::palette().color(QPalette::Base); }
QColor hairline() { return withOpacity(separator(), 0.6); }
QColor hover() { return withOpacity(primary(), 0.05); }
QColor backdrop() { return mix(canvas(), primary(), 0.045); }
QColor fieldFill(bool focused) { return withOpacity(primary(), focused ? 0.08 : 0.055); }

std::vector<QColor> textSurfaces() {
    const QColor backdropShown = paintedOver(backdrop(), canvas());
    std::vector<QColor> surfaces = {canvas(), card(), paintedOver(hover(), card()), backdropShown};
    for (const QColor& under : {canvas(), backdropShown})
        for (const bool focused : {false, true}) surfaces.push_back(paintedOver(fieldFill(focused), under));
    return surfaces;
}

namespace {

// The weakest contrast of `ink` (possibly translucent) over any of `surfaces`.
double weakestOn(const QColor& ink, const std::vector<QColor>& surfaces) {
    double weakest = 21;
    for (const QColor& surface : surfaces)
        weakest = std::min(weakest, contrastRatio(paintedOver(ink, surface), surface));
    return weakest;
}

// The secondary and tertiary text of a palette: shares of its text colour, from the usual 80 (75 dark) and 66 (62)
// per cent up as far as a palette whose text is not black (or not white) needs to keep them readable, a little above
// 4.5:1 since the smoothed edges of small text never show the whole colour, and each a step below the one above it.
struct Shares {
    QColor secondary;
    QColor tertiary;
};

Shares sharesOfPrimary() {
    static QColor primaryBefore, canvasBefore, cardBefore;
    static Shares shares;
    const QColor text = primary();
    if (text == primaryBefore && canvas() == canvasBefore && card() == cardBefore) return shares;
    primaryBefore = text;
    canvasBefore = canvas();
    cardBefore = card();

    const std::vector<QColor> surfaces = textSurfaces();
    constexpr double least = 4.7;
    constexpr double step = 1.25;  // between primary, secondary and tertiary text on the same surface
    const auto share = [&](double from, const std::function<bool(const QColor&)>& reads) {
        for (double opacity = from; opacity < 1; opacity += 0.01)
            if (const QColor ink = withOpacity(text, opacity); reads(ink)) return ink;
        return text;
    };
    const bool dark = isDark();
    shares.tertiary = share(dark ? 0.62 : 0.66, [&](const QColor& ink) { return weakestOn(ink, surfaces) >= least; });
    shares.secondary = share(dark ? 0.75 : 0.8, [&](const QColor& ink) {
        return std::all_of(surfaces.begin(), surfaces.end(), [&](const QColor& surface) {
            const double ratio = contrastRatio(paintedOver(ink, surface), surface);
            return ratio >= least && ratio >= step * contrastRatio(paintedOver(shares.tertiary, surface), surface);
        });
    });
    return shares;
}

}  // namespace

QColor primary() { return QApplication::palette().color(QPalette::WindowText); }
QColor secondary() { return sharesOfPrimary().secondary; }
QColor tertiary() { return sharesOfPrimary().tertiary; }
QColor separator() { return isDark() ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26); }
QColor desktopAccent() { return ReadablePalette::desktopAccent(); }

// The desktop's highlight is made for a selection under its own text; as a ring or a switch's track it must stand out
// from the surfaces around it, and a pale one (a light yellow) does not on a light window.
QColor accentColor() { return markAgainst(desktopAccent(), textSurfaces()); }

QColor markAgainst(const QColor& colour, const std::vector<QColor>& around) {
    const QColor toward = isDark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (int step = 0; step <= 100; ++step) {
        const QColor mark = mix(colour, toward, step / 100.0);
        if (weakestOn(mark, around) >= 3.2) return mark;
    }
    return toward;
}
// The desktop's highlight is made for a thin selection or a ring: often too light to carry white text, and, deepened
// until it does, too dark to stand out from a dark window.
SolidFill solidFill(const QColor& colour, const std::vector<QColor>& around) {
    static std::optional<std::pair<std::vector<QColor>, SolidFill>> last;
    std::vector<QColor> key = around;
    key.push_back(colour);
    if (last && last->first == key) return last->second;

    const auto standsOut = [&](const QColor& fill) {
        return std::all_of(around.begin(), around.end(),
                           [&](const QColor& surface) { return contrastRatio(fill, surface) >= 3; });
    };
    const auto reads = [](const QColor& ink, const QColor& fill) {
        return contrastRatio(paintedOver(ink, fill), fill) >= 4.5;
    };
    const QColor white(255, 255, 255), black(0, 0, 0);
    const auto find = [&](const QColor& toward, const QColor& text, double secondary) -> std::optional<SolidFill> {
        for (int step = 0; step <= 100; ++step) {
            const QColor fill =
                mix(colour, QColor(toward.red(), toward.green(), toward.blue(), colour.alpha()), step / 100.0);
            const QColor fainter = withOpacity(text, secondary);
            if (reads(fainter, fill) && standsOut(fill)) return SolidFill{fill, text, fainter};
        }
        return std::nullopt;
    };
    SolidFill found{black, white, white};
    if (auto fill = find(black, white, 0.85))
        found = *fill;
    else if (auto whiteOnly = find(black, white, 1))
        found = *whiteOnly;
    else if (auto light = find(white, black, 0.85))
        found = *light;
    last.emplace(std::move(key), found);
    return found;
}

SolidFill accentSolid(const QColor& accent) { return solidFill(accent, {canvas(), card()}); }
SolidFill accentSolid() { return accentSolid(desktopAccent()); }
QColor accentFill() { return accentSolid().fill; }

QColor markOn(const QColor& colour, double from) {
    const std::vector<QColor> surfaces = textSurfaces();
    for (double opacity = from; opacity < 1; opacity += 0.01)
        if (const QColor mark = withOpacity(colour, opacity); weakestOn(mark, surfaces) >= 3.2) return mark;
    return colour;
}

// A tint must read on every surface text stands on.
QColor textTint(const QColor& colour, std::initializer_list<QColor> alsoOn) {
    std::vector<QColor> surfaces = textSurfaces();
    surfaces.insert(surfaces.end(), alsoOn);
    // A little above 4.5:1: the smoothed edges of small text never show the whole colour.
    const auto reads = [&](const QColor& ink) {
        return std::all_of(surfaces.begin(), surfaces.end(),
                           [&](const QColor& surface) { return contrastRatio(ink, surface) >= 5; });
    };
    const QColor toward = isDark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (int step = 0; step <= 100; ++step) {
        const QColor ink = mix(colour, toward, step / 100.0);
        if (reads(ink)) return ink;
    }
    return toward;
}

QColor kindText(ItemType type) { return textTint(accent(type)); }

QColor paintedOver(const QColor& colour, const QColor& background) {
    const double a = colour.alphaF();
    const auto channel = [a](double ink, double under) { return float(ink * a + under * (1 - a)); };
    return QColor::fromRgbF(channel(colour.redF(), background.redF()), channel(colour.greenF(), background.greenF()),
                            channel(colour.blueF(), background.blueF()));
}
// The status colours are also the colours of status texts, so the light appearance takes deeper shades than the
// desktop's bright ones (which read at 2:1 to 3.5:1 on white), and each is deepened or lightened further where the
// desktop's window colour needs it (a dark grey-blue under the dark red reads at 4.3:1).
QColor red() { return textTint(isDark() ? QColor(255, 105, 97) : QColor(200, 16, 28)); }
QColor redFill() { return isDark() ? QColor(215, 38, 38) : QColor(200, 16, 28); }
QColor orange() { return textTint(isDark() ? QColor(255, 159, 10) : QColor(172, 66, 0)); }
QColor orangeFill() { return isDark() ? QColor(214, 96, 0) : QColor(172, 66, 0); }
QColor green() { return textTint(isDark() ? QColor(48, 209, 88) : QColor(0, 112, 33)); }
QColor white() { return Qt::white; }
QColor yellow() { return isDark() ? QColor(255, 214, 10) : QColor(255, 204, 0); }

double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

QString label(const QString& key) { return FieldLabel::of(key); }

QColor accent(ItemType type) {
    const auto swatch = [](const char* name) { return CategoryStyle::color(QLatin1String(name)); };
    switch (type) {
        case ItemType::login:
            return swatch("blue");
        case ItemType::apiKey:
            return swatch("orange");
        case ItemType::dbCredential:
            return swatch("green");
        case ItemType::webhook:
            return swatch("purple");
        case ItemType::sshKey:
            return swatch("teal");
        case ItemType::secureNote:
        case ItemType::category:
            return swatch("grey");
    }
    return swatch("grey");
}

Codicon tileGlyph(ItemType type) {
    switch (type) {
        case ItemType::login:
            return Codicon::account;
        case ItemType::apiKey:
            return Codicon::key;
        case ItemType::dbCredential:
            return Codicon::database;
        case ItemType::webhook:
            return Codicon::link;
        case ItemType::secureNote:
            return Codicon::note;
        case ItemType::sshKey:
            return Codicon::terminal;
        case ItemType::category:
            return Codicon::folder;
    }
    return Codicon::folder;
}

QColor tileFill(const QColor& color) {
    const QColor white(255, 255, 255);
    for (int step = 0; step <= 100; ++step) {
        const QColor fill = mix(color, QColor(0, 0, 0, color.alpha()), step / 100.0);
        if (contrastRatio(white, fill.lighter(112)) >= 3) return fill;
    }
    return QColor(0, 0, 0, color.alpha());
}

QColor tileTop(const QColor& color) { return tileFill(color).lighter(112); }

void paintTile(QPainter& painter, const QRectF& square, const QColor& color) {
    const QColor fill = tileFill(color);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0, fill.lighter(112));
    gradient.setColorAt(1, fill.darker(104));
    painter.fillPath(continuousRoundedRect(square, square.width() * tileCornerFraction), gradient);
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    // Corners drawn as cubic curves reaching a little further along the edges than a circular arc, which gives the
    // smooth continuous-curvature look. The reach is 1.28 radii, capped to half the side.
    QPainterPath path;
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    const double reach = std::min(radius * 1.28, std::min(rect.width(), rect.height()) / 2);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    const double k = 0.3;  // how far the control points sit from the corner, as a fraction of the reach
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - reach * k, t, r, t + reach * k, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - reach * k, r - reach * k, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + reach * k, b, l, b - reach * k, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + reach * k, l + reach * k, t, l + reach, t);
    path.closeSubpath();
    return path;
}

bool clearOfOutline(const QRect& area, const QRectF& rect, double radius, double inset) {
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    const QRectF shown(area);
    if (!inner.contains(shown)) return false;
    // The corners' curves reach 1.28 radii along each edge (continuousRoundedRect); an area within the middle band
    // either way misses all four.
    const double corner = std::min(radius * 1.28, std::min(rect.width(), rect.height()) / 2) + inset;
    return rect.adjusted(corner, 0, -corner, 0).contains(shown) || rect.adjusted(0, corner, 0, -corner).contains(shown);
}

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

int roundedPoints(double length) { return static_cast<int>(std::lround(length)); }

}  // namespace drovane::Theme
