/*
 * Paints one splash frame in passes. The dark ground and the bag are composed in an offscreen
 * layer, and the keyhole is erased from that layer. The glow, ring and texts are then painted
 * straight onto the caller's painter, over the layer. Inside the layer, artLayer paints the
 * leather, handle, flap, stitches and clasp in art space and keeps only what lies inside the
 * body's silhouette; bagLayer lays that over the body's shadow. Every pass reads the same
 * SplashCurves values, and transforms chain art space into icon space into frame points.
 */
#include "UI/Welcome/SplashArt.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>

#include "AppIdentity.h"
#include "UI/Theme/SoftShadow.h"
#include "UI/Theme/Theme.h"
#include "UI/Welcome/SplashCurves.h"

namespace drovane::SplashArt {
namespace {

// Above these levels a fading part is still drawn.
constexpr double shadowThreshold = 0.02;
constexpr double faintThreshold = 0.01;

// The arch's ends stop at y 430, the flap's top edge. The flap is painted later and covers the
// round caps that reach below it.
QPainterPath makeHandle() {
    QPainterPath path;
    path.moveTo(336, 430);
    path.lineTo(336, 330);
    path.cubicTo(336, 150, 688, 150, 688, 330);
    path.lineTo(688, 430);
    return path;
}

QPainterPath makeFlap() {
    QPainterPath path;
    path.moveTo(-40, 430);
    path.lineTo(1064, 430);
    path.lineTo(1064, 640);
    path.cubicTo(900, 860, 124, 860, -40, 640);
    path.closeSubpath();
    return path;
}

// The loop sits 110 units inside the flap's sides and 40 below its top, and its lower edge follows
// the flap's curve.
QPainterPath makeStitches() {
    QPainterPath path;
    path.moveTo(70, 470);
    path.lineTo(954, 470);
    path.lineTo(954, 630);
    path.cubicTo(830, 800, 194, 800, 70, 630);
    path.closeSubpath();
    return path;
}

// The circle is centred at (512, 747) with diameter 38, which in icon space is (512, 701.1015625)
// and 30.578125, matching keyholeDrop and keyholeIconDiameter. The union makes one outline, so the
// overlap of circle and slot is filled once rather than left open under the path's default
// odd-even fill.
QPainterPath makeKeyhole() {
    QPainterPath circle;
    circle.addEllipse(QRectF(493, 728, 38, 38));
    return circle.united(Theme::continuousRoundedRect(QRectF(503, 752, 18, 46), 8));
}

// The frame's transforms. Bag: icon space onto the frame, the keyhole circle's centre on the keyhole point.
QTransform bagTransform(const SplashCurves& c) {
    QTransform transform;
    transform.translate(c.keyholeX, c.keyholeY);
    transform.scale(c.zoomScale, c.zoomScale);
    // Qt applies the last translation first: the keyhole circle's centre in icon space goes to the
    // origin, is scaled by zoomScale, and lands on (keyholeX, keyholeY).
    transform.translate(-512, -(512 + SplashCurves::keyholeDrop));
    return transform;
}

// Art space onto icon space.
QTransform artToIcon() {
    // The scale applies before the translation, giving icon = 100 + artScale × art. For example,
    // art 1024 maps to 924, the body's far edge.
    QTransform transform;
    transform.translate(100, 100);
    transform.scale(SplashCurves::artScale, SplashCurves::artScale);
    return transform;
}

// A transparent picture of the frame to paint a layer on, at the target's pixel density.
QImage newLayer(const QSizeF& size, qreal pixelRatio) {
    // The image holds size × pixelRatio pixels while the painter works in points. For example, 400
    // × 300 points at ratio 2 give 800 × 600 pixels.
    QImage layer((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(pixelRatio);
    layer.fill(Qt::transparent);
    return layer;
}

void prepare(QPainter& painter) { painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform); }

// A drop shadow of `shape` (in the painter's current coordinates); blur and offset in points of the frame.
void dropShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double opacity, double blur,
                double offsetY) {
    // The shape is mapped into frame points and the transform is dropped, so SoftShadow reads blur
    // and offset as frame points rather than scaling them again. save/restore hands the caller's
    // transform back.
    const QPainterPath onFrame = painter.transform().map(shape);
    painter.save();
    painter.resetTransform();
    SoftShadow{opacity, blur, {0, offsetY}, color}.paint(painter, onFrame);
    painter.restore();
}

// Returns the area a round-capped, round-joined stroke of `width` would cover, as a fillable path,
// because a shadow needs a shape rather than a line.
QPainterPath strokeOutline(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPen artPen(const QColor& color, double width, Qt::PenJoinStyle join) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, join);
    pen.setMiterLimit(10);
    return pen;
}

QLinearGradient vertical(double top, const QColor& from, double bottom, const QColor& to) {
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

void drawHandle(QPainter& painter, const SplashCurves& c, const QTransform& art) {
    const double h = c.artUnit;
    // The lift is applied in art space, before `art`, so a handleLift of −30 raises the handle 30
    // art units at any zoom.
    QTransform moved = QTransform::fromTranslate(0, c.handleLift) * art;
    painter.setTransform(moved);
    // Blur and offset are art units times artUnit, so the shadow grows with the zoom just as the
    // art does.
    if (c.shadowFade > shadowThreshold)
        dropShadow(painter, strokeOutline(handle(), 72), handleShadow, 0.45 * c.shadowFade, 14 * h, 8 * h);
    painter.strokePath(handle(), artPen(handleColor, 72, Qt::RoundJoin));
    // The highlight lies 14 units above the 72-wide stroke's centre line, so its 20-wide band
    // spans 4 to 24 units up, inside the stroke's upper half.
    painter.setTransform(QTransform::fromTranslate(0, -14) * moved);
    painter.strokePath(handle(), artPen(handleHighlight, 20, Qt::MiterJoin));
    // The transform is handed back as plain `art`, which the later parts expect.
    painter.setTransform(art);
}

void drawClasp(QPainter& painter, const SplashCurves& c, const QTransform& art) {
    const double h = c.artUnit;
    QTransform pulse;
    // (512, 760) is the clasp's centre (its rectangle spans 452–572 by 690–830), so the pulse
    // scales the clasp in place.
    pulse.translate(512, 760);
    pulse.scale(c.claspPulse, c.claspPulse);
    pulse.translate(-512, -760);
    painter.setTransform(pulse * art);
    if (c.shadowFade > shadowThreshold) {
        dropShadow(painter, clasp(), claspShadow, 0.45 * c.shadowFade, 14 * h, 8 * h);
        painter.fillPath(clasp(), claspBottom);
    }
    painter.fillPath(clasp(), vertical(690, claspTop, 830, claspBottom));
    QColor hole = keyholeColor;
    // The dark keyhole fades as hole rises, while outerLayer erases the same shape by hole. From
    // 1.55 s on claspPulse is 1, so during the zoom both shapes coincide.
    hole.setAlphaF(float(1 - c.hole));
    painter.fillPath(keyhole(), hole);
    painter.setTransform(art);
}

// The bag's parts in art space, cut to the body.
QImage artLayer(const SplashCurves& c, const QSizeF& size, qreal pixelRatio) {
    QImage layer = newLayer(size, pixelRatio);
    QPainter painter(&layer);
    prepare(painter);
    const QTransform bag = bagTransform(c);
    const QTransform art = artToIcon() * bag;
    const double h = c.artUnit;
    painter.setTransform(art);

    // The rectangle overshoots art space by 40 units on each side, which maps to about 67.8–956.2
    // in icon space, so it covers the whole body before the cut.
    painter.fillRect(QRectF(-40, -40, 1104, 1104), vertical(0, leatherTop, 1024, leatherBottom));
    // A white sheen at 22% covers the top and fades to nothing at art y 420, just above the flap.
    painter.fillRect(QRectF(-40, 0, 1104, 420),
                     vertical(0, Theme::withOpacity(Qt::white, 0.22), 420, Theme::withOpacity(Qt::white, 0)));
    drawHandle(painter, c, art);
    if (c.shadowFade > shadowThreshold) {
        dropShadow(painter, flap(), handleShadow, 0.5 * c.shadowFade, 26 * h, 14 * h);
        painter.fillPath(flap(), flapBottom);
    }
    painter.fillPath(flap(), vertical(430, flapTop, 800, flapBottom));
    // Qt reads dash lengths in pen widths, so at width 9 the pattern gives dashes of 20 and gaps
    // of 22 art units.
    QPen stitch = artPen(stitchColor, 9, Qt::MiterJoin);
    stitch.setDashPattern({20.0 / 9, 22.0 / 9});  // in line widths
    painter.strokePath(stitches(), stitch);
    drawClasp(painter, c, art);

    // Cut to the body: kept where the body's silhouette covers the frame, and nowhere else.
    QImage silhouette = newLayer(size, pixelRatio);
    {
        QPainter mask(&silhouette);
        prepare(mask);
        // The body is defined in icon space, so the mask uses `bag` alone, not `art`.
        mask.setTransform(bag);
        mask.fillPath(body(), Qt::black);
    }
    painter.resetTransform();
    // DestinationIn scales each pixel's alpha by the mask's alpha, so the art and its inner
    // shadows vanish outside the body. The transform is reset because the mask is already in frame
    // points.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QRectF(QPointF(0, 0), size), silhouette);
    return layer;
}

QImage bagLayer(const SplashCurves& c, const QSizeF& size, qreal pixelRatio) {
    QImage layer = newLayer(size, pixelRatio);
    QPainter painter(&layer);
    prepare(painter);
    // The body's shadow and a solid body are painted here, outside artLayer's cut, so the shadow
    // can spread past the body's edge.
    if (c.shadowFade > shadowThreshold) {
        painter.setTransform(bagTransform(c));
        dropShadow(painter, body(), Qt::black, 0.55 * c.shadowFade, c.bodyShadowBlur(), c.bodyShadowOffset());
        painter.fillPath(body(), leatherBottom);
        painter.resetTransform();
    }
    painter.drawImage(QRectF(QPointF(0, 0), size), artLayer(c, size, pixelRatio));
    return layer;
}

// The dark ground with the bag on it, and the keyhole cut through both.
QImage outerLayer(const SplashCurves& c, const QSizeF& size, qreal pixelRatio) {
    QImage layer = newLayer(size, pixelRatio);
    QPainter painter(&layer);
    prepare(painter);
    const QRectF frame(QPointF(0, 0), size);
    // A flat ink fill goes down first, then a radial gradient from inkGlow at the icon's centre to
    // ink at 0.65 of the frame's longer side. For example, an 800 × 600 frame gives a radius of
    // 520.
    painter.fillRect(frame, ink);
    QRadialGradient ground(QPointF(c.centreX, c.centreY), 0.65 * std::max(c.width, c.height));
    ground.setColorAt(0, inkGlow);
    ground.setColorAt(1, ink);
    painter.fillRect(frame, ground);
    if (c.popIn > 0) {
        // The bag fades as one finished picture, so its overlapping parts never show through one
        // another.
        painter.setOpacity(c.popIn);
        painter.drawImage(frame, bagLayer(c, size, pixelRatio));
        painter.setOpacity(1);
    }
    if (c.hole > faintThreshold) {
        // DestinationOut removes layer alpha by the fill's alpha. At hole 0.5 the keyhole keeps
        // half its alpha; at 1 it is clear, and whatever the caller painted beneath shows through
        // once the layer is drawn.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setTransform(artToIcon() * bagTransform(c));
        painter.fillPath(keyhole(), Theme::withOpacity(Qt::black, c.hole));
    }
    return layer;
}

void drawGlow(QPainter& painter, const SplashCurves& c) {
    const double radius = 90 * c.artUnit;
    const QPointF centre(c.keyholeX, c.keyholeY);
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, Theme::withOpacity(glowColor, c.glow));
    glow.setColorAt(1, Theme::withOpacity(glowColor, 0));
    painter.save();
    // Plus adds the glow's colour to what is already there, brightening the keyhole rather than
    // covering it.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void drawRing(QPainter& painter, const SplashCurves& c) {
    painter.save();
    // The ring fades from 70% opacity as it spreads, its radius going from 24 to 174 art units as
    // ring runs from 0 to 1.
    painter.setPen(QPen(Theme::withOpacity(cream, 0.7 * (1 - c.ring)), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(c.keyholeX, c.keyholeY), c.ringRadius(), c.ringRadius());
    painter.restore();
}

QFont textFont(int pixelSize, QFont::Weight weight, double tracking) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// `text` centred on (centreX, centreY).
void drawCentred(QPainter& painter, const QString& text, const QFont& font, const QColor& color, double centreX,
                 double centreY) {
    const QFontMetricsF metrics(font);
    // The box is exactly the text's advance wide and one line high, centred on the point.
    // TextDontClip keeps any glyph parts that overhang it.
    const double width = metrics.horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(centreX - width / 2, centreY - metrics.height() / 2, width, metrics.height()),
                     Qt::AlignCenter | Qt::TextDontClip, text);
}

void drawTexts(QPainter& painter, const SplashCurves& c) {
    painter.save();
    // The text opacity multiplies the painter's opacity rather than replacing it, so an opacity
    // the caller set still applies.
    painter.setOpacity(painter.opacity() * c.textOpacity());
    const double y = c.textY();
    drawCentred(painter, wordmark(), textFont(30, QFont::Light, 5), cream, c.width / 2, y);
    drawCentred(painter, tagline(), textFont(13, QFont::Normal, 0.6), Theme::withOpacity(cream, 0.62), c.width / 2,
                y + 30);
    painter.restore();
}

}  // namespace

const QPainterPath& body() {
    static const QPainterPath path = Theme::continuousRoundedRect(QRectF(100, 100, 824, 824), 185);
    return path;
}

const QPainterPath& handle() {
    static const QPainterPath path = makeHandle();
    return path;
}

const QPainterPath& flap() {
    static const QPainterPath path = makeFlap();
    return path;
}

const QPainterPath& stitches() {
    static const QPainterPath path = makeStitches();
    return path;
}

const QPainterPath& keyhole() {
    static const QPainterPath path = makeKeyhole();
    return path;
}

const QPainterPath& clasp() {
    static const QPainterPath path = Theme::continuousRoundedRect(QRectF(452, 690, 120, 140), 28);
    return path;
}

// The name is passed with its length, so it needs no terminating null.
QString wordmark() { return QString::fromUtf8(AppIdentity::name.data(), qsizetype(AppIdentity::name.size())); }

QString tagline() { return QStringLiteral("Your secrets, kept close."); }

void draw(QPainter& painter, const QSizeF& size, double time) {
    if (size.isEmpty()) return;
    const SplashCurves c = SplashCurves::at(size.width(), size.height(), time);
    if (c.isFinished()) return;
    painter.save();
    prepare(painter);
    // The layer is built at the target device's pixel ratio. Because the keyhole cut happens
    // inside the layer, the glow, ring and texts painted afterwards are never cut.
    painter.drawImage(QRectF(QPointF(0, 0), size), outerLayer(c, size, painter.device()->devicePixelRatioF()));
    if (c.glow > faintThreshold) drawGlow(painter, c);
    if (c.showsRing()) drawRing(painter, c);
    if (c.textOpacity() > faintThreshold) drawTexts(painter, c);
    painter.restore();
}

}  // namespace drovane::SplashArt
