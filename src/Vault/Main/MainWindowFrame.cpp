/*
 * Reads and writes the kept main-window frame as a JSON object in the settings, and fits a kept
 * frame onto the current screens. stored checks every member before building a Kept. store
 * compares against that reading to skip writes that would change nothing. onScreens picks a screen
 * by overlap, then clamps the size and then the position into that screen's room.
 */
#include "Main/MainWindowFrame.h"

#include <algorithm>

#include "Session/AppSettings.h"

namespace drovane::MainWindowFrame {

namespace {

// An empty intersection counts as zero; the 64-bit product keeps a large width times height from
// overflowing int.
int64_t area(const QRect& rect) { return rect.isEmpty() ? 0 : int64_t(rect.width()) * rect.height(); }

}  // namespace

std::optional<Kept> stored(const AppSettings& settings) {
    const std::optional<nlohmann::json> value = settings.value(key);
    if (!value || !value->is_object()) return std::nullopt;
    int parts[4] = {};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto member = value->find(names[i]);
        // A missing or non-integer coordinate rejects the whole frame, not just that member.
        if (member == value->end() || !member->is_number_integer()) return std::nullopt;
        parts[i] = member->get<int>();
    }
    if (parts[2] < 1 || parts[3] < 1) return std::nullopt;
    Kept kept{QRect(parts[0], parts[1], parts[2], parts[3]), {}};
    const auto decoration = value->find("decoration");
    // The decoration is taken only from an array of exactly four integers, each from 0 to 200;
    // otherwise it stays the zero margins set just above.
    if (decoration != value->end() && decoration->is_array() && decoration->size() == 4 &&
        std::ranges::all_of(*decoration, [](const nlohmann::json& side) {
            return side.is_number_integer() && side.get<int>() >= 0 && side.get<int>() <= 200;
        }))
        kept.decoration = QMargins((*decoration)[0].get<int>(), (*decoration)[1].get<int>(),
                                   (*decoration)[2].get<int>(), (*decoration)[3].get<int>());
    const auto maximized = value->find("maximized");
    kept.maximized = maximized != value->end() && maximized->is_boolean() && maximized->get<bool>();
    return kept;
}

void store(AppSettings& settings, const Kept& frame) {
    // Reading the stored frame first means an unchanged frame writes nothing to the settings.
    if (stored(settings) == frame) return;
    const QRect& content = frame.content;
    const QMargins& decoration = frame.decoration;
    settings.set(key, {{"x", content.x()},
                       {"y", content.y()},
                       {"width", content.width()},
                       {"height", content.height()},
                       {"decoration", {decoration.left(), decoration.top(), decoration.right(), decoration.bottom()}},
                       {"maximized", frame.maximized}});
}

QRect onScreens(const Kept& frame, const std::vector<QRect>& available, const QSize& minimum) {
    if (available.empty()) return frame.content;
    const QRect whole = frame.content.marginsAdded(frame.decoration);
    const QRect* screen = &available.front();
    // A tie keeps the earlier screen, so when the frame overlaps no screen the first one is
    // chosen.
    for (const QRect& candidate : available)
        if (area(candidate.intersected(whole)) > area(screen->intersected(whole))) screen = &candidate;
    // The room for the content on that screen, the decoration kept within it.
    const QRect room = screen->marginsRemoved(frame.decoration);
    // The lower bound is the minimum unless the room is smaller, so the low bound never exceeds
    // the high one. Example: width 2000, minimum 600 and room 1280 give 1280.
    const QSize size(std::clamp(frame.content.width(), std::min(minimum.width(), room.width()), room.width()),
                     std::clamp(frame.content.height(), std::min(minimum.height(), room.height()), room.height()));
    // Position is clamped after size so that the whole rectangle fits. Example: x 1500 with room
    // left 0, room width 1280 and size 800 becomes 480.
    const QPoint at(std::clamp(frame.content.x(), room.left(), room.left() + room.width() - size.width()),
                    std::clamp(frame.content.y(), room.top(), room.top() + room.height() - size.height()));
    return QRect(at, size);
}

}  // namespace drovane::MainWindowFrame
