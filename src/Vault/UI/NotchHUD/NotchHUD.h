#pragma once
// A short transient message (the application's icon, a title and a detail line) in a black shape that grows from
// the top centre of the screen and withdraws by itself. Linux screens have no camera notch, so the shape always
// hangs 6 points below the top of the screen's available area: a 96 x 8 sliver with rounded top corners (22)
// that springs open to 360 x 64 (bottom corners 24), taller when the detail needs more lines (up to four, the last
// cut short with an ellipsis), so a failure's reason is read whole rather than cut off. Without a compositing manager
// the panel is cut to the shape as it animates, so no black rectangle shows around it. It never takes focus and clicks
// pass through it. A second show replaces the text at once and restarts the full time; a show during the withdrawal
// opens it again. A screen reader meets it as a notification named by its title and described by its detail, whole
// however the panel cuts it. Main thread only.

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

class QTimer;
class QVariantAnimation;
class QWidget;

namespace drovane {

class NotchHUD : public QObject {
    Q_OBJECT
  public:
    static constexpr double panelWidth = 360;
    static constexpr double contentHeight = 64;  // with a detail of one line
    static constexpr int detailLines = 4;         // at most
    static constexpr double topGap = 6;
    static constexpr double collapsedWidth = 96;
    static constexpr double collapsedHeight = 8;
    static constexpr double topRadius = 22;
    static constexpr double bottomRadius = 24;
    static constexpr int withdrawMilliseconds = 450;
    // The shape's fill and the colours of its title and detail lines.
    static QColor surface() { return Qt::black; }
    static QColor titleColor() { return Qt::white; }
    static QColor detailColor() { return QColor::fromRgbF(1, 1, 1, 0.65f); }

    struct Message {
        QString title;
        QString detail;
        bool operator==(const Message&) const = default;
    };

    struct Geometry {
        double notchWidth = 0;
        double notchHeight = 0;
        QRectF frame;  // the panel on screen
        double content = contentHeight;  // the height of the open shape's content
        bool operator==(const Geometry&) const = default;

        // The geometry for a screen (its full and available rectangles, y downwards) and a content of that height.
        static Geometry forScreen(const QRectF& screen, const QRectF& available, double content = contentHeight);
    };

    // The detail as the panel shows it: broken into the lines it takes, at most detailLines, the last cut short.
    static QStringList detailShown(const QString& detail);
    // The height of the open shape's content for a detail.
    static double contentHeightFor(const QString& detail);

    static NotchHUD& shared();
    NotchHUD();
    ~NotchHUD() override;

    void show(const QString& title, const QString& detail, double seconds);

    // State, for the view and for tests.
    const Message& message() const { return message_; }
    const Geometry& geometry() const { return geometry_; }
    bool isExpanded() const { return expanded_; }
    // The shape's current size (animated), its outline in the panel, and the content's current opacity.
    QSizeF shapeSize() const;
    QPainterPath shapeOutline() const;
    double contentOpacity() const { return contentOpacity_; }
    QWidget* panel() const { return panel_; }
    bool isShown() const;
    // Milliseconds until the withdrawal starts, or -1 when none is scheduled.
    int remainingBeforeWithdrawal() const;
    // Whether a withdrawal is under way that will take the panel off the screen.
    bool isOrderingOut() const;
    // The length of the last change of the shape: the spring, or a short ease-in-out under reduced motion.
    int shapeAnimationMilliseconds() const;

  private:
    void setExpanded(bool expanded);
    void makePanel();
    // Repaints the panel, cut to the shape's outline when the screen is not composited.
    void refreshPanel();

    Message message_;
    Geometry geometry_;
    bool expanded_ = false;
    double openness_ = 0;  // 0 = collapsed, 1 = expanded; may overshoot with the spring
    double contentOpacity_ = 0;
    bool composited_ = true;  // as found by the last show
    QWidget* panel_ = nullptr;
    QTimer* hideTimer_;
    QTimer* orderOutTimer_;
    QVariantAnimation* shapeAnimation_;
    QVariantAnimation* contentAnimation_;
};

}  // namespace drovane
