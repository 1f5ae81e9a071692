/*
 * Gives a line edit a focus ring by adding a child that covers it, ignores the mouse and paints
 * the shared button ring only while the field has focus. attach also widens the left and right
 * text margins to at least textInset, so the text keeps clear of the ring.
 */
#include "UI/Inputs/FieldFocusRing.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "UI/Buttons/AnimatedButton.h"

namespace drovane::FieldFocusRing {

namespace {

class Overlay : public QWidget {
  public:
    explicit Overlay(QLineEdit* field) : QWidget(field) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The overlay filters its own parent's events, so resizes and focus changes reach it
        // without help from the field.
        field->installEventFilter(this);
        setGeometry(field->rect());
        setVisible(field->hasFocus());
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parentWidget()) return false;
        switch (event->type()) {
            case QEvent::Resize:
                setGeometry(parentWidget()->rect());
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                setVisible(parentWidget()->hasFocus());
                // Raising on each focus change keeps the ring above any children added to the
                // field after the overlay.
                raise();
                break;
            default:
                break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        AnimatedButton::drawFocusRing(painter, outline);
    }
};

}  // namespace

void attach(QLineEdit* field) {
    const QMargins margins = field->textMargins();
    // Only the side margins change, and a side already wider than textInset keeps its own value.
    field->setTextMargins(std::max(margins.left(), textInset), margins.top(), std::max(margins.right(), textInset),
                          margins.bottom());
    new Overlay(field);
}

}  // namespace drovane::FieldFocusRing
