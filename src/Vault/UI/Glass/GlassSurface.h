#pragma once
// The translucent surface behind a panel of content. Linux offers no system glass, so this is always the fallback
// look: a frosted fill of the window colour clipped to a rounded rectangle, with a 1-point hairline just inside its
// outline drawn over the content. `interactive` is kept for the glass look and has no effect here.

#include <QWidget>

namespace drovane {

class GlassSurface : public QWidget {
    Q_OBJECT
public:
    GlassSurface(double cornerRadius, bool interactive, QWidget* content, QWidget* parent = nullptr);

    double cornerRadius() const { return radius_; }
    QWidget* content() const { return content_; }
    // The fill standing in for the material.
    static QColor materialColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    QWidget* content_;
};

}  // namespace drovane
