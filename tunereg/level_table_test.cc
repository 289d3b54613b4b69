#include "tunereg/level_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace tunereg {
namespace {

std::string Rows(const std::string& section, int n, int from = 1) {
  std::string s;
  for (int i = from; i < from + n; ++i)
    s += section + std::to_string(i) + "=" + std::to_string(i) + "/" + std::to_string(2 * i) + "\r\n";
  return s;
}

TEST(ReadLevelTable, RowsUntilTheFirstEmptyKeyAtMostSixteen) {
  struct Case {
    const char* what;
    std::string file;
    int result;
    int count;  // -5: left as it was
    std::vector<LevelEntry> rows;
  } cases[] = {
      {"two rows", "[Action]\r\nAction1=2/4\r\nAction2=3/6\r\n", 2, 2, {{2, 4}, {3, 6}}},
      {"a 17th key is not read", "[Action]\r\n" + Rows("Action", 17), 16, 16, {}},
      {"an empty key ends the rows",
       "[Action]\r\nAction1=1/2\r\nAction2=\r\nAction3=5/6\r\n",
       1,
       1,
       {{1, 2}}},
      {"a missing key ends them", "[Action]\r\nAction1=1/2\r\nAction3=5/6\r\n", 1, 1, {{1, 2}}},
      {"after the end, even a row without /", "[Action]\r\nAction1=1/2\r\nAction3=junk\r\n", 1, 1, {{1, 2}}},
      {"a row without /", "[Action]\r\nAction1=1/2\r\nAction2=3-4\r\n", 0, -5, {}},
      {"leading numbers",
       "[action]\r\naction1= 2.5abc / 1e1 x\r\nACTION2=/\r\nAction3=-.5/+7\r\n",
       3,
       3,
       {{2.5f, 10}, {0, 0}, {-0.5f, 7}}},
      {"no section: no rows", "[Speed]\r\nSpeed1=1/2\r\n", 0, 0, {}},
      {"/ beyond the 59 characters read",
       "[Action]\r\nAction1=" + std::string(59, '1') + "/2\r\n",
       0,
       -5,
       {}},
      {"/ as the 59th", "[Action]\r\nAction1=" + std::string(57, '0') + "1/2\r\n", 1, 1, {{1, 0}}},
  };
  for (const Case& c : cases) {
    plat::testing::TempDir d;
    std::string path = d.Write("tunereg.ini", c.file);
    LevelTable t;
    t.count = -5;
    EXPECT_EQ(ReadLevelTable(path, "Action", t), c.result) << c.what;
    EXPECT_EQ(t.count, c.count) << c.what;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_FLOAT_EQ(t.rows[i].low, c.rows[i].low) << c.what << " row " << i;
      EXPECT_FLOAT_EQ(t.rows[i].high, c.rows[i].high) << c.what << " row " << i;
    }
  }
}

TEST(ReadLevelTable, SixteenRowsInOrder) {
  plat::testing::TempDir d;
  std::string path = d.Write("tunereg.ini", "[Speed]\r\n" + Rows("Speed", 17));
  LevelTable t;
  ASSERT_EQ(ReadLevelTable(path, "Speed", t), 16);
  EXPECT_FLOAT_EQ(t.rows[0].low, 1);
  EXPECT_FLOAT_EQ(t.rows[15].low, 16);
  EXPECT_FLOAT_EQ(t.rows[15].high, 32);
  EXPECT_EQ(ReadLevelTable(d / "absent.ini", "Speed", t), 0);
}

LevelTable Ladder(std::vector<LevelEntry> rows) {
  LevelTable t;
  for (const LevelEntry& r : rows) t.rows[t.count++] = r;
  return t;
}

TEST(ClosestRow, ProductsTiesAndTheSliderRunningTheOtherWay) {
  LevelTable twoFour = Ladder({{2, 4}, {3, 6}});
  // 3 x 5 = 15 against 8 and 18: the second row, the last, at the top.
  EXPECT_EQ(ClosestRow(twoFour, 3.0 * 5.0), 1);
  EXPECT_EQ(PositionOfRow(twoFour, 1), 0);
  EXPECT_EQ(RowOfPosition(twoFour, 0), 1);
  EXPECT_EQ(ClosestRow(twoFour, 13.0), 0) << "5 from both: the lower row";
  EXPECT_EQ(ClosestRow(Ladder({{1, 1}, {2, 2}, {3, 3}, {2, 2}}), 4.0), 1) << "equal rows: the first";
  EXPECT_EQ(ClosestRow(Ladder({{0.1f, 0.3f}, {0.2f, 0.2f}}), 0.2 * 0.2), 1) << "float products";
  EXPECT_EQ(ClosestRow(Ladder({{1, 2}, {3, 4}}), 1e12), 1) << "far off the ladder: the nearest";
  EXPECT_EQ(ClosestRow(Ladder({{1, 2}, {3, 4}}), std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(ClosestRow(Ladder({{1, 2}, {3, 4}}), std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace tunereg
