#pragma once
// The colour roles of the application's buttons.

namespace drovane {

enum class PillKind { primary, secondary, danger, ghost };

}  // namespace drovane
