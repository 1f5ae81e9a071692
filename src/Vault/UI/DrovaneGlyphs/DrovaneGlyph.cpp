/*
 * Draws the thirteen brand glyphs as vector shapes in a unit square scaled to `side`, each
 * animated by a progress value p. A private Pen turns unit coordinates into paths and strokes or
 * fills each element inside its own save/restore, optionally under a Motion, which is a pivot
 * transform made of offset, rotation and scale. The window, hump and ease helpers shape p into
 * staggered motion, and allCases, rawValue and fromRawValue map glyphs to and from stored names.
 * draw saves the painter, turns on antialiasing, dispatches on the glyph and restores.
 */
#include "UI/DrovaneGlyphs/DrovaneGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "UI/Theme/Theme.h"

namespace drovane::DrovaneGlyphs {
namespace {

constexpr double pi = 3.14159265358979323846;
// Stroke width as a fraction of the side: 0.1 gives a 2-point line on a 20-point glyph.
constexpr double defaultWidth = 0.1;

// Per-element animation in unit coordinates; the pen applies it about the pivot.
struct Motion {
    double ax = 0, ay = 0;  // pivot
    double dx = 0, dy = 0;  // offset
    double angle = 0;       // degrees, clockwise on screen
    double sx = 1, sy = 1;
};

// Draws elements in unit coordinates scaled by the side; every element goes through its own painter state, so
// neither opacity nor a transform leaks from one element to the next.
class Pen {
public:
    Pen(QPainter& painter, double side, const QColor& color) : painter_(painter), side_(side), color_(color) {}

    // Maps unit coordinates to painter coordinates; (0.5, 0.5) on a 20-point side becomes (10,
    // 10).
    QPointF at(double x, double y) const { return {x * side_, y * side_}; }

    QPainterPath line(const std::vector<QPointF>& points) const {
        QPainterPath path;
        // An empty point list gives an empty path.
        if (points.empty()) return path;
        path.moveTo(at(points[0].x(), points[0].y()));
        for (size_t i = 1; i < points.size(); ++i) path.lineTo(at(points[i].x(), points[i].y()));
        return path;
    }

    // The part of the open polyline from its start to `fraction` of its length.
    QPainterPath trimmedLine(const std::vector<QPointF>& points, double fraction) const {
        // The total length of all segments, summed in unit coordinates before scaling.
        double total = 0;
        for (size_t i = 1; i < points.size(); ++i) total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
        // The fraction is clamped to 0–1 first, so values outside that range never extend or
        // reverse the line.
        double remaining = std::clamp(fraction, 0.0, 1.0) * total;
        std::vector<QPointF> kept{points.front()};
        for (size_t i = 1; i < points.size() && remaining > 0; ++i) {
            const QPointF from = points[i - 1], to = points[i];
            const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
            if (length <= remaining) {
                kept.push_back(to);
                remaining -= length;
            } else {
                // The segment that overruns the remainder is cut proportionally: segments of
                // length 0.3 and 0.4 with fraction 0.5 keep the first whole and 1/8 of the second.
                kept.push_back(from + (to - from) * (remaining / length));
                remaining = 0;
            }
        }
        return line(kept);
    }

    QPainterPath rect(double x, double y, double w, double h, double corner) const {
        // The corner radius is also in unit terms and is scaled by the side.
        return Theme::continuousRoundedRect(QRectF(at(x, y), QSizeF(w * side_, h * side_)), corner * side_);
    }

    QPainterPath ellipse(double x, double y, double w, double h) const {
        QPainterPath path;
        path.addEllipse(QRectF(at(x, y), QSizeF(w * side_, h * side_)));
        return path;
    }

    void stroke(const QPainterPath& path, double opacity = 1, double width = defaultWidth, const Motion* motion = nullptr) {
        if (!begin(opacity, motion)) return;
        // Width is scaled by the side; round caps and joins soften line ends and corners.
        QPen pen(color_, width * side_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter_.strokePath(path, pen);
        painter_.restore();
    }

    void fill(const QPainterPath& path, double opacity = 1, const Motion* motion = nullptr) {
        if (!begin(opacity, motion)) return;
        QPainterPath filled = path;
        // Winding fill replaces the path's default odd-even rule, so overlapping subpaths fill
        // solid instead of cancelling out.
        filled.setFillRule(Qt::WindingFill);
        painter_.fillPath(filled, color_);
        painter_.restore();
    }

private:
    // Saves the painter and applies the element's opacity and pivot transform. False (nothing saved) when the
    // transform flattens an axis to nothing: such an element would be invisible anyway.
    bool begin(double opacity, const Motion* motion) {
        if (motion && (std::abs(motion->sx) < 1e-9 || std::abs(motion->sy) < 1e-9)) return false;
        painter_.save();
        // Opacity multiplies whatever the painter already has, so a caller that fades the painter
        // fades every element.
        painter_.setOpacity(painter_.opacity() * opacity);
        if (motion) {
            // Read right to left for a point: move the pivot to the origin, scale, rotate
            // clockwise by angle degrees, then place the pivot at pivot plus offset, all scaled by
            // the side.
            painter_.translate(side_ * (motion->ax + motion->dx), side_ * (motion->ay + motion->dy));
            painter_.rotate(motion->angle);
            painter_.scale(motion->sx, motion->sy);
            painter_.translate(-side_ * motion->ax, -side_ * motion->ay);
        }
        return true;
    }

    QPainter& painter_;
    double side_;
    QColor color_;
};

// A five-pointed star centred at (0.5, 0.54); it starts at the top tip, 0.48 above the centre, and
// alternates inner 0.21 and outer 0.48 radii every 36 degrees.
QPainterPath star(const Pen& pen) {
    QPainterPath path;
    path.moveTo(pen.at(0.5, 0.06));
    for (int i = 1; i <= 9; ++i) {
        const double phi = i * pi / 5 - pi / 2;
        const double r = i % 2 == 1 ? 0.21 : 0.48;
        path.lineTo(pen.at(0.5 + r * std::cos(phi), 0.54 + r * std::sin(phi)));
    }
    path.closeSubpath();
    return path;
}

// Two uprights rise from base to the midway height and are joined by a cubic arch whose control
// points sit 0.12 above top; for the lock (top 0.1, base 0.46) the arch peaks at 0.055.
QPainterPath shackle(const Pen& pen, double x0, double x1, double top, double base) {
    const double m = (base + top) / 2;
    QPainterPath path;
    path.moveTo(pen.at(x0, base));
    path.lineTo(pen.at(x0, m));
    path.cubicTo(pen.at(x0, top - 0.12), pen.at(x1, top - 0.12), pen.at(x1, m));
    path.lineTo(pen.at(x1, base));
    return path;
}

// A four-pointed sparkle: its tips lie r from the centre, and each side bends inward through a
// control point 0.3 r out on the diagonal.
QPainterPath sparkle(const Pen& pen, double cx, double cy, double r) {
    const double k = 0.3 * r;
    QPainterPath path;
    path.moveTo(pen.at(cx, cy - r));
    path.quadTo(pen.at(cx + k, cy - k), pen.at(cx + r, cy));
    path.quadTo(pen.at(cx + k, cy + k), pen.at(cx, cy + r));
    path.quadTo(pen.at(cx - k, cy + k), pen.at(cx - r, cy));
    path.quadTo(pen.at(cx - k, cy - k), pen.at(cx, cy - r));
    path.closeSubpath();
    return path;
}

// Uniform scale about a point, with no offset or rotation.
Motion scaleAbout(double cx, double cy, double scale) { return Motion{cx, cy, 0, 0, 0, scale, scale}; }

// Each tile row holds x, y, width, height and opacity; tile i swells by up to 20% about its centre
// during a window that starts at 0.14 i and lasts 0.5.
void drawOverview(Pen& pen, double p) {
    const double tiles[4][5] = {
        {0.04, 0.04, 0.42, 0.54, 1}, {0.54, 0.04, 0.42, 0.30, 0.7}, {0.04, 0.66, 0.42, 0.30, 0.7}, {0.54, 0.42, 0.42, 0.54, 1}};
    for (int i = 0; i < 4; ++i) {
        const auto& t = tiles[i];
        // Tile 2 at p = 0.53: u = (0.53 − 0.28) / 0.5 = 0.5, so hump is 1 and the scale is 1.2.
        const Motion motion = scaleAbout(t[0] + t[2] / 2, t[1] + t[3] / 2, 1 + 0.2 * hump(window(p, 0.14 * i, 0.5)));
        pen.fill(pen.rect(t[0], t[1], t[2], t[3], 0.1), t[4], &motion);
    }
}

void drawAllItems(Pen& pen, double p) {
    struct Card {
        double x, y, w, h, opacity, start, angle, dy;
    };
    // Three stacked cards drawn back to front; each tilts by its angle and lifts by dy about the
    // shared lower-left pivot (0.1, 0.92), starting 0.1 later the further back it sits.
    const Card cards[] = {
        {0.24, 0.52, 0.52, 0.34, 0.45, 0.2, 0, 0},
        {0.15, 0.36, 0.70, 0.34, 0.72, 0.1, 5, -0.05},
        {0.06, 0.16, 0.88, 0.34, 1, 0, -9, -0.10},
    };
    for (const Card& card : cards) {
        const double h = hump(window(p, card.start, 0.6));
        const Motion motion{0.1, 0.92, 0, card.dy * h, card.angle * h, 1, 1};
        pen.fill(pen.rect(card.x, card.y, card.w, card.h, 0.09), card.opacity, &motion);
    }
}

void drawFavorites(Pen& pen, double p) {
    // The star swells by up to 22% while p lies in (0, 1] and rests outside that range; it also
    // turns 72 degrees, one point's worth, so it ends looking as it began.
    const double swell = p > 0 && p <= 1 ? 1 + 0.22 * std::sin(pi * p) : 1;
    const Motion motion{0.5, 0.54, 0, 0, 72 * ease(p), swell, swell};
    pen.fill(star(pen), 1, &motion);
    // Both sparkles grow and brighten together, from half to full opacity, while p runs from 0.15
    // to 0.85.
    const double s = hump(window(p, 0.15, 0.7));
    pen.fill(sparkle(pen, 0.88, 0.14, 0.1 + 0.07 * s), 0.5 + 0.5 * s);
    pen.fill(sparkle(pen, 0.1, 0.2, 0.07 + 0.06 * s), 0.5 + 0.5 * s);
}

void drawRecent(Pen& pen, double p) {
    pen.stroke(pen.ellipse(0.08, 0.08, 0.84, 0.84));
    pen.stroke(pen.line({{0.5, 0.5}, {0.5, 0.26}}));
    // The long hand, pointing right at rest, sweeps one full turn anticlockwise as p eases from 0
    // to 1.
    const Motion turn{0.5, 0.5, 0, 0, -360 * ease(p), 1, 1};
    pen.stroke(pen.line({{0.5, 0.5}, {0.76, 0.5}}), 1, defaultWidth, &turn);
    // The hub dot is drawn last, over both hands.
    pen.fill(pen.ellipse(0.44, 0.44, 0.12, 0.12));
}

void drawLogin(Pen& pen, double p) {
    // A bracket open on the left; the arrow below slides 0.14 right into it and back, peaking at p
    // = 0.5.
    pen.stroke(pen.line({{0.6, 0.12}, {0.88, 0.12}, {0.88, 0.88}, {0.6, 0.88}}));
    const Motion arrow{0.4, 0.5, 0.14 * hump(p), 0, 0, 1, 1};
    pen.stroke(pen.line({{0.08, 0.5}, {0.62, 0.5}}), 1, defaultWidth, &arrow);
    pen.stroke(pen.line({{0.44, 0.28}, {0.66, 0.5}, {0.44, 0.72}}), 1, defaultWidth, &arrow);
}

void drawApiKey(Pen& pen, double p) {
    // Every part shares one flip: a vertical scale of cos(2π·ease(p)), running from 1 through −1
    // back to 1; where it reaches 0, at ease(p) = 0.25, begin skips drawing.
    const Motion flip{0.5, 0.5, 0, 0, 0, 1, std::cos(2 * pi * ease(p))};
    pen.stroke(pen.ellipse(0.07, 0.3, 0.4, 0.4), 1, defaultWidth, &flip);
    pen.fill(pen.ellipse(0.21, 0.44, 0.12, 0.12), 1, &flip);
    pen.stroke(pen.line({{0.47, 0.5}, {0.92, 0.5}}), 1, defaultWidth, &flip);
    pen.stroke(pen.line({{0.72, 0.5}, {0.72, 0.7}}), 1, defaultWidth, &flip);
    pen.stroke(pen.line({{0.86, 0.5}, {0.86, 0.65}}), 1, defaultWidth, &flip);
}

void drawDatabase(Pen& pen, double p) {
    // Three units drawn bottom to top, each lifting 0.09 in its own window that starts 0.16 later
    // per unit, so the rise travels upward.
    const double tops[] = {0.68, 0.41, 0.14};
    for (int i = 0; i < 3; ++i) {
        const double y = tops[i];
        const Motion lift{0.5, y, 0, -0.09 * hump(window(p, 0.16 * i, 0.55)), 0, 1, 1};
        pen.stroke(pen.rect(0.08, y, 0.84, 0.2, 0.1), 1, 0.09, &lift);
        pen.fill(pen.ellipse(0.195, y + 0.055, 0.09, 0.09), 1, &lift);
        pen.stroke(pen.line({{0.42, y + 0.1}, {0.74, y + 0.1}}), 0.7, 0.07, &lift);
    }
}

void drawWebhook(Pen& pen, double p) {
    // A thinner triangle at 85% opacity, closed by repeating its first point; its corners are the
    // node centres.
    pen.stroke(pen.line({{0.5, 0.2}, {0.17, 0.76}, {0.83, 0.76}, {0.5, 0.2}}), 0.85, 0.08);
    const double nodes[3][2] = {{0.37, 0.07}, {0.04, 0.63}, {0.7, 0.63}};
    for (int j = 0; j < 3; ++j) {
        // Each node's pivot is its centre (corner plus half of 0.26); node j pulses by up to 40%
        // from p = 0.2 j.
        const Motion pulse = scaleAbout(nodes[j][0] + 0.13, nodes[j][1] + 0.13, 1 + 0.4 * hump(window(p, 0.2 * j, 0.45)));
        pen.fill(pen.ellipse(nodes[j][0], nodes[j][1], 0.26, 0.26), 1, &pulse);
    }
}

void drawNote(Pen& pen, double p) {
    QPainterPath page = pen.line({{0.12, 0.06}, {0.54, 0.06}, {0.74, 0.26}, {0.74, 0.94}, {0.12, 0.94}});
    // Closing the subpath joins the bottom-left corner back to the top edge.
    page.closeSubpath();
    pen.stroke(page);
    pen.stroke(pen.line({{0.54, 0.06}, {0.54, 0.26}, {0.74, 0.26}}), 0.8, 0.08);
    const std::vector<QPointF> lines[] = {{{0.24, 0.44}, {0.6, 0.44}}, {{0.24, 0.62}, {0.46, 0.62}}, {{0.24, 0.8}, {0.46, 0.8}}};
    for (int k = 0; k < 3; ++k) {
        pen.stroke(pen.trimmedLine(lines[k], 1 - 0.85 * hump(window(p, 0.18 * k, 0.6))), 0.9, 0.08);
    }
    // The shackle lifts 0.07 while the lock body stays still.
    const Motion lift{0.72, 0.66, 0, -0.07 * hump(window(p, 0.3, 0.6)), 0, 1, 1};
    pen.stroke(shackle(pen, 0.6, 0.84, 0.46, 0.66), 1, 0.09, &lift);
    pen.fill(pen.rect(0.5, 0.64, 0.44, 0.32, 0.08));
}

void drawSshKey(Pen& pen, double p) {
    pen.stroke(pen.rect(0.05, 0.14, 0.9, 0.72, 0.14));
    const Motion prompt{0.3, 0.5, 0.05 * hump(p), 0, 0, 1, 1};
    // The prompt chevron nudges 0.05 to the right and back.
    pen.stroke(pen.line({{0.24, 0.35}, {0.4, 0.5}, {0.24, 0.65}}), 1, defaultWidth, &prompt);
    // The cursor line blinks: its opacity, 0.25 + 0.75|cos(3πp)|, falls to 0.25 at p = 1/6, 1/2
    // and 5/6.
    pen.stroke(pen.line({{0.5, 0.67}, {0.74, 0.67}}), 0.25 + 0.75 * std::abs(std::cos(3 * pi * p)));
}

void drawLock(Pen& pen, double p) {
    const double h = hump(p);
    // At p = 0.5 the shackle has risen 0.12 and tilted 18 degrees about its right foot (0.7,
    // 0.46); it settles again by p = 1.
    const Motion open{0.7, 0.46, 0, -0.12 * h, 18 * h, 1, 1};
    pen.stroke(shackle(pen, 0.3, 0.7, 0.1, 0.46), 1, defaultWidth, &open);
    // The body is filled after the shackle, so its top covers the shackle's feet.
    pen.fill(pen.rect(0.16, 0.44, 0.68, 0.5, 0.12));
}

void drawShield(Pen& pen, double p) {
    QPainterPath outline;
    outline.moveTo(pen.at(0.5, 0.06));
    outline.lineTo(pen.at(0.86, 0.2));
    outline.lineTo(pen.at(0.86, 0.5));
    outline.quadTo(pen.at(0.86, 0.8), pen.at(0.5, 0.94));
    outline.quadTo(pen.at(0.14, 0.8), pen.at(0.14, 0.5));
    outline.lineTo(pen.at(0.14, 0.2));
    outline.closeSubpath();
    // The outline swells by up to 12% about the centre, while the check draws back to 10% of its
    // length and out again between p = 0.1 and 0.9.
    const Motion swell = scaleAbout(0.5, 0.5, 1 + 0.12 * hump(p));
    pen.stroke(outline, 1, defaultWidth, &swell);
    pen.stroke(pen.trimmedLine({{0.32, 0.5}, {0.45, 0.64}, {0.69, 0.36}}, 1 - 0.9 * hump(window(p, 0.1, 0.8))));
}

void drawServer(Pen& pen, double p) {
    const struct {
        double top, lightY, slotY, phase;
    } units[] = {{0.1, 0.21, 0.26, 0.1}, {0.58, 0.69, 0.74, 0.58}};
    for (const auto& unit : units) {
        pen.stroke(pen.rect(0.08, unit.top, 0.84, 0.32, 0.1));
        pen.fill(pen.ellipse(0.2, unit.lightY, 0.1, 0.1), 0.25 + 0.75 * std::abs(std::cos(3 * pi * (p + unit.phase))));
        pen.stroke(pen.line({{0.45, unit.slotY}, {0.75, unit.slotY}}), 0.7, 0.07);
    }
}

}  // namespace

// The glyphs in the order allIconNames lists them and fromRawValue searches them.
const std::array<DrovaneGlyph, 13>& allCases() {
    static const std::array<DrovaneGlyph, 13> cases = {
        DrovaneGlyph::overview, DrovaneGlyph::allItems, DrovaneGlyph::favorites, DrovaneGlyph::recent,
        DrovaneGlyph::login,    DrovaneGlyph::apiKey,   DrovaneGlyph::database,  DrovaneGlyph::webhook,
        DrovaneGlyph::note,     DrovaneGlyph::sshKey,   DrovaneGlyph::lock,      DrovaneGlyph::shield,
        DrovaneGlyph::server};
    return cases;
}

// The stored name of each glyph; CategoryStyle prefixes it to form an icon name.
std::string_view rawValue(DrovaneGlyph glyph) {
    switch (glyph) {
        case DrovaneGlyph::overview: return "overview";
        case DrovaneGlyph::allItems: return "allItems";
        case DrovaneGlyph::favorites: return "favorites";
        case DrovaneGlyph::recent: return "recent";
        case DrovaneGlyph::login: return "login";
        case DrovaneGlyph::apiKey: return "apiKey";
        case DrovaneGlyph::database: return "database";
        case DrovaneGlyph::webhook: return "webhook";
        case DrovaneGlyph::note: return "note";
        case DrovaneGlyph::sshKey: return "sshKey";
        case DrovaneGlyph::lock: return "lock";
        case DrovaneGlyph::shield: return "shield";
        case DrovaneGlyph::server: return "server";
    }
    return {};
}

std::optional<DrovaneGlyph> fromRawValue(std::string_view text) {
    for (DrovaneGlyph glyph : allCases()) {
        // Exact, case-sensitive match; unknown text gives nullopt.
        if (rawValue(glyph) == text) return glyph;
    }
    return std::nullopt;
}

// Maps p onto a local span that starts at `start` and lasts `length`, without clamping:
// window(0.4, 0.2, 0.5) is 0.4 and window(0.1, 0.2, 0.5) is −0.2.
double window(double p, double start, double length) { return (p - start) / length; }
// A single sine arch: 0 at or below u = 0, 1 at u = 0.5, and 0 again from u = 1 on, because u is
// capped at 1.
double hump(double u) { return u <= 0 ? 0 : std::sin(pi * std::min(u, 1.0)); }
// Smoothstep on p clamped to 0–1, flat at both ends: ease(0.5) is 0.5 and ease(0.25) is 0.15625.
double ease(double p) {
    const double t = std::clamp(p, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void draw(QPainter& painter, DrovaneGlyph glyph, double side, double p, const QColor& color) {
    // The outer save/restore undoes the antialiasing hint; the pen handles each element's own
    // state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Pen pen(painter, side, color);
    switch (glyph) {
        case DrovaneGlyph::overview: drawOverview(pen, p); break;
        case DrovaneGlyph::allItems: drawAllItems(pen, p); break;
        case DrovaneGlyph::favorites: drawFavorites(pen, p); break;
        case DrovaneGlyph::recent: drawRecent(pen, p); break;
        case DrovaneGlyph::login: drawLogin(pen, p); break;
        case DrovaneGlyph::apiKey: drawApiKey(pen, p); break;
        case DrovaneGlyph::database: drawDatabase(pen, p); break;
        case DrovaneGlyph::webhook: drawWebhook(pen, p); break;
        case DrovaneGlyph::note: drawNote(pen, p); break;
        case DrovaneGlyph::sshKey: drawSshKey(pen, p); break;
        case DrovaneGlyph::lock: drawLock(pen, p); break;
        case DrovaneGlyph::shield: drawShield(pen, p); break;
        case DrovaneGlyph::server: drawServer(pen, p); break;
    }
    painter.restore();
}

}  // namespace drovane::DrovaneGlyphs
