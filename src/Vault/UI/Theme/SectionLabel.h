#pragma once
// The small upper-case heading above a group: the text upper-cased, label font, tracking 0.8, secondary colour.

#include <QLabel>

namespace drovane {

class SectionLabel : public QLabel {
    Q_OBJECT
  public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
    void setSectionText(const QString& text);
};

}  // namespace drovane
