#pragma once
// A style picker for the popup panel: every offered icon name in eight 28-point columns, padded 16 points, 300
// points wide. No background or buttons of its own; each click changes the look at once (see picker()).

#include <QWidget>

namespace drovane {

class StylePicker;

class StylePickerCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;
    static constexpr int padding = 16;

    StylePickerCard(const QString& iconName, const QString& colorName, QWidget* parent = nullptr);

    StylePicker* picker() const { return picker_; }

private:
    StylePicker* picker_;
};

}  // namespace drovane
