#pragma once
// Turns video memory into terminal bytes: only what changed since the last paint, one
// synchronized-output frame per paint, built into the caller's string. A paint is a straight
// line: the frame video memory asks for (frame.hpp) and what of it changed (frame_diff.hpp),
// the way to show it (paint_planner.hpp), its bytes (encoder.hpp, for what the terminal can
// do: terminal_caps.hpp). The painter keeps what the terminal shows between paints.

#include <optional>
#include <string>

#include "pc/display/frame.hpp"
#include "pc/display/notice_view.hpp"
#include "pc/display/video.hpp"
#include "pc/paint/encoder.hpp"
#include "pc/paint/frame_diff.hpp"
#include "pc/paint/paint_planner.hpp"
#include "pc/terminal/terminal_caps.hpp"
#include "pc/terminal/work_arounds.hpp"

namespace pc {

class Painter {
 public:
  // With background erase (bce) and ECH or EL, runs of blanks are erased; with a scroll region,
  // rows that moved one row up or down scroll within it.
  explicit Painter(const TerminalCaps& caps);
  const TerminalCaps& caps() const { return encoder_.caps(); }
  // What the terminal's family gets beyond its capabilities: the override, runs mirrored, the
  // cursor's colour. Until told, the unknown terminal's.
  void useWorkArounds(const WorkArounds& workArounds);

  // The terminal's width. In a larger terminal the screen stands in the middle, rounded left and
  // up, on the PC's black all round (Placement, encoder.hpp); where rows carry a border nothing
  // scrolls, since the row that comes in would bring the pen's colours into it. A change
  // repaints everything.
  void setColumns(int columns);
  // The terminal's height, 0 when unknown. A frame of blanks in one background is one erase of
  // the whole screen, with bce, only when the terminal is exactly the screen's size.
  void setRows(int rows) { surface_.rows = rows; }
  // Appends the bytes that bring a terminal showing the last painted frame to `video`, rows
  // 1..visibleRows (24 or 25) only. Appends nothing when no cell looks changed (a blank's
  // foreground does not show, but under the cursor), nor the cursor, and no bell is pending. A
  // change of visibleRows repaints everything.
  void paint(const Video& video, int visibleRows, std::string& out);
  // Terminal contents unknown (start, after SIGCONT, after a resize): the next paint clears
  // and sends every cell.
  void invalidate();
  // Rings the terminal bell (BEL) once, inside the next paint.
  void bell();
  // Until the terminal has said it decodes UTF-8, only 7-bit bytes may reach it (in an 8-bit
  // terminal the bytes of a UTF-8 character are C1 controls): rows with a cell that needs more
  // than ASCII are held back, and go out with the first paint after the hold ends.
  void holdNonAscii(bool hold) { holdNonAscii_ = hold; }
  // The last paint left rows out for that.
  bool heldBack() const { return heldBack_; }
  // Appends a frame that rings the bell and shows nothing else, for a bell that cannot wait
  // for the next paint.
  static void ringBell(std::string& out);
  // Whether paint() would append anything for `video`.
  bool wouldPaint(const Video& video, int visibleRows) const;
  // Shows `notice` in place of the screen: appends a clear screen and its lines, and
  // invalidates. Appends nothing when that notice is already shown and no bell is pending (a
  // pending bell rings here).
  void paintNotice(const NoticeView& notice, std::string& out);

 private:
  // What a paint of a video would change, as paint() and wouldPaint() both ask it.
  struct Change {
    Frame want;
    FrameDiff diff;  // held rows left
    bool known;      // whether the terminal shows the frame last painted
    bool sends;      // whether a paint sends anything
  };
  Change changeFor(const Video& video, int visibleRows) const;
  // Rows with a glyph beyond ASCII, while they are held back.
  RowSet heldRows(const Frame& want) const;
  // What video memory asks the terminal for, with the family's work-arounds.
  Frame frameFor(const Video& video) const;

  Encoder encoder_;
  WorkArounds workArounds_ = workAroundsFor(TerminalFamily::kUnknown);
  Surface surface_;
  Frame shown_;  // what the terminal shows, when frameKnown_
  bool frameKnown_ = false;
  int shownRows_ = 0;
  Position shownCursor_;
  bool bellPending_ = false;
  bool holdNonAscii_ = false;
  bool heldBack_ = false;
  int cursorColor_ = kUnknownColor;   // the cursor's colour as last set
  std::optional<NoticeView> notice_;  // the notice on the terminal, if one is
};

}  // namespace pc
