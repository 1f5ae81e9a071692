#pragma once
// How the sidebar builds the rows of its Categories section: one row per category (given the category, its item
// count and the action that asks to delete it), how it gives a row a new count (none: the rows are made again when
// a count changes), and the draft row of a new category (given the sidebar's flow, whose draft it edits, commits
// and cancels). The window hands in the real category rows (CategoryRows::make).

#include <functional>

#include "Session/CategoryInfo.h"

class QWidget;

namespace drovane {

class SidebarCategoryFlow;

struct SidebarCategoryRows {
    std::function<QWidget*(const CategoryInfo& category, size_t count, std::function<void()> onDelete)> row;
    std::function<void(QWidget* row, size_t count)> setCount;
    std::function<QWidget*(SidebarCategoryFlow& flow)> draftRow;
};

}  // namespace drovane
