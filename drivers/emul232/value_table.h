// The emulated controller's value table: rows 0 to 319, each a variable name, the answer format of
// ?P<n> and whether the row is an on/off one. Rows without a name are empty, except the few whose
// value does not come from a variable of their own (see RowKind).
#pragma once
#include <string_view>

namespace emul232 {

constexpr int kRowCount = 320;

enum class RowKind {
  Empty,
  Plain,            // the variable's float value (on/off rows show a non-zero value as -1)
  Text,             // the variable's text (at most 99 characters)
  Duration,         // the variable's seconds as h:m:s
  Date,             // the PC's local date, dd/MM/yy
  SegmentDuration,  // the segment tracker's duration, as h:m:s
  RampRemaining,    // the remaining ramp time of "Conscuve", as h:m:s (writes go to the name)
  Segment,          // as ?S
};

struct Row {
  const char* name = nullptr;    // cp1252; null when the row has no variable
  const char* format = nullptr;  // printf format of the answer, cp1252
  bool onOff = false;
  RowKind kind = RowKind::Empty;
};

// Row n; an empty row for n outside 0 to 319.
const Row& TableRow(int n);

}  // namespace emul232
