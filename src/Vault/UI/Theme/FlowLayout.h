#pragma once
// A layout that sets its items side by side at their natural widths, `spacing` apart, and starts a new line, `lineSpacing`
// below, where the next item would not fit; an item wider than a whole line gets the line's width (and the height it
// needs at that width). Its height follows its width and it asks for no width of its own, so a row of texts it holds
// never makes its container wider than the container is. Hidden widgets take no room.

#include <QLayout>
#include <vector>

namespace drovane {

class FlowLayout : public QLayout {
  public:
    FlowLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The last item never starts a line of its own while the line before has more than one item: that line's last
    // item goes down with it (a closing hint, say, stays in company).
    void setLastItemNeverAlone(bool neverAlone);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool place) const;
    // For each shown item in order, whether it starts a new line at `lineWidth`.
    std::vector<bool> lineStarts(const std::vector<QLayoutItem*>& shown, int lineWidth) const;

    int spacing_;
    int lineSpacing_;
    bool lastItemNeverAlone_ = false;
    std::vector<QLayoutItem*> items_;
};

}  // namespace drovane
