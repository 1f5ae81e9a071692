#pragma once
// A choice among a few values: a secondary pill showing the current option (its glyph and title, or "Choose…"
// when no option matches) with a chevron, as wide as that title needs but at least minWidth wide, that opens the
// application's popup menu of the options with a check on every option equal to the selection. Choosing a row sets
// the selection. Unlike other pills it gives way where its row has less room: down to minWidth, its title cut short
// with an ellipsis (the menu shows every title whole, and so does its tooltip). Assistive technology sees a combo box
// named by the label it is the buddy of (else by its title) whose value is the option.

#include <QVariant>
#include <optional>
#include <vector>

#include "UI/Buttons/PillButtonStyle.h"
#include "UI/Icons/Codicon.h"

namespace drovane {

class Dropdown : public PillButtonStyle {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString title;
        std::optional<Codicon> icon;
        std::optional<QString> subtitle;
    };

    static constexpr int spacing = 8;
    static constexpr int glyphSize = 13;
    static constexpr int chevronSize = 12;
    static constexpr int leastGap = 4;

    Dropdown(QVariant selection, std::vector<Option> options, double minWidth, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& selection);
    void setOptions(std::vector<Option> options);
    const std::vector<Option>& options() const { return options_; }
    // The first option whose value equals the selection.
    const Option* current() const;
    // The title shown, and the control's accessible value ("" when nothing matches).
    QString shownTitle() const;
    QString accessibilityValue() const;

    QSize minimumSizeHint() const override;

signals:
    void selectionChanged(const QVariant& selection);

protected:
    bool event(QEvent* event) override;
    double labelWidth() const override;
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) override;

private:
    void open();
    void refresh();

    QVariant selection_;
    std::vector<Option> options_;
    double minWidth_;
};

}  // namespace drovane
