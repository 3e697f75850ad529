/*
 * Looks up a family's work-arounds in the table.
 */
#include "pc/terminal/work_arounds.hpp"

namespace pc {

const WorkArounds& workAroundsFor(TerminalFamily family) {
  for (const FamilyWorkArounds& row : kWorkAroundTable) {
    if (row.family == family) return row.workArounds;
  }
  // Ends only because the table has a kUnknown row.
  return workAroundsFor(TerminalFamily::kUnknown);
}

}  // namespace pc
