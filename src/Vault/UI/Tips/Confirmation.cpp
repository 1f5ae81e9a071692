#include "UI/Tips/Confirmation.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>

#include "UI/Buttons/AnimatedButton.h"
#include "UI/Theme/Theme.h"

namespace drovane::Confirmation {
namespace {

// The destructive action's button: the size the style gives a push button, drawn as a solid red that white reads on
// (the style would lighten and wash out any colour it is given, down to about 3:1 under the white), darker under the
// pointer and while pressed.
class DestructiveButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        const double darker = isDown() ? 0.16 : underMouse() ? 0.08 : 0;
        const QPainterPath shape = Theme::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius);
        painter.fillPath(shape, Theme::mix(Theme::redFill(), Qt::black, darker));
        painter.setPen(Theme::white());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
        if (hasFocus()) AnimatedButton::drawFocusRing(painter, shape);
    }

  private:
    static constexpr double cornerRadius = 5;
};

// About the width of a sentence that reads without a second line.
constexpr int sentenceWidth = 360;
// The widest the message's lines grow: a longer message takes more lines, never a box wider than the screen allows it,
// which would cut its lines off at the right.
constexpr int widestLine = 640;

}  // namespace

Box make(QWidget* parent, const QString& question, const QString& message, const QString& actionTitle) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(question);
    box->setInformativeText(message);
    // The box is as wide as its question and buttons, which left the sentence a column of a few words a line: it
    // asks for the width of a sentence, up to two lines of it, and no wider than a line reads well.
    if (auto* sentence = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        const int natural = QFontMetrics(sentence->font()).horizontalAdvance(message);
        sentence->setMinimumWidth(std::min({natural + 1, std::max(sentenceWidth, (natural + 1) / 2 + 20), widestLine}));
    }
    // The style would give Cancel a red stop sign and the destructive button nothing: the red belongs to the action.
    auto* action = new DestructiveButton(actionTitle);
    action->setAttribute(Qt::WA_Hover);
    box->addButton(action, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setIcon(QIcon());
    box->setDefaultButton(cancel);
    return {box, action};
}

}  // namespace drovane::Confirmation
