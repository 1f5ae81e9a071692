#pragma once
// A colour a widget keeps to paint with, asked of its source each time it is painted: a theme colour given as its
// function (&Theme::secondary, or a lambda over theme colours) follows a change of the palette (light to dark, a new
// desktop theme) on the next repaint, which every such change brings; a plain QColor (a look's blue) stays as it is.
// A theme colour given by value (Theme::secondary()) would keep the palette of the moment it was set.

#include <QColor>
#include <functional>
#include <type_traits>
#include <utility>

namespace drovane {

class LiveColor {
  public:
    LiveColor(const QColor& fixed) : source_([fixed] { return fixed; }) {}
    LiveColor(Qt::GlobalColor fixed) : LiveColor(QColor(fixed)) {}
    template <class Source>
    requires(std::is_invocable_r_v<QColor, Source> && !std::is_convertible_v<Source, QColor>) LiveColor(Source source)
        : source_(std::move(source)) {}

    QColor operator()() const { return source_(); }

  private:
    std::function<QColor()> source_;
};

}  // namespace drovane
