// The two ladders of the tuning tool ("Action" and "Speed" of tunereg.ini): rows of a low and a
// high value, "Action1=2/4" ... "Action16=...", and the row that best matches a regulation.
#pragma once
#include <string_view>

namespace tunereg {

constexpr int kMaxLevels = 16;

struct LevelEntry {
  float low = 0;
  float high = 0;
};

struct LevelTable {
  LevelEntry rows[kMaxLevels];
  int count = 0;
};

// Reads keys <section>1 to <section>16 of the table file into table, rows from index 0, up to
// the first empty (or missing) key; later keys are ignored. Each value is "low/high", both read
// as leading decimal numbers. Gives the number of rows read, or 0 when a value has no "/" (the
// whole table is then invalid and table.count is left as it was).
int ReadLevelTable(std::string_view file, std::string_view section, LevelTable& table);

// The row whose low x high is closest to product; on equal distances the lower row. Without any
// row at a finite distance (a product or rows beyond a float), row 0.
int ClosestRow(const LevelTable& table, double product);

// Slider positions run the other way: the last row at the top, position 0.
inline int PositionOfRow(const LevelTable& table, int row) { return table.count - 1 - row; }
inline int RowOfPosition(const LevelTable& table, int pos) { return table.count - 1 - pos; }

}  // namespace tunereg
