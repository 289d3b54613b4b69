#include "webgate/field_format.h"

#include "webgate/testing/test_label.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace webgate {
namespace {

struct FormatCase {
  const char* format;
  FieldFormat::Kind kind;
  const char* printf;
  friend void PrintTo(const FormatCase& c, std::ostream* os) { PrintLabel(c.format, os); }
};

class ParseFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ParseFormatTest, Classifies) {
  FieldFormat f = ParseFieldFormat(GetParam().format);
  EXPECT_EQ(f.kind, GetParam().kind);
  EXPECT_EQ(f.printf, GetParam().printf);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ParseFormatTest,
    testing::Values(FormatCase{".1f", FieldFormat::Floating, "%.1f"},
                    FormatCase{"-+ #012.10G", FieldFormat::Floating, "%-+ #012.10G"},
                    FormatCase{"5d", FieldFormat::Integer, "%5lld"},
                    FormatCase{"i", FieldFormat::Integer, "%lli"},
                    FormatCase{"08X", FieldFormat::Unsigned, "%08llX"},
                    // 'd' first is the duration form, 'D' first the date form.
                    FormatCase{"d", FieldFormat::Duration, ""}, FormatCase{"dxyz", FieldFormat::Duration, ""},
                    FormatCase{"D", FieldFormat::Date, ""}, FormatCase{"", FieldFormat::Invalid, ""},
                    FormatCase{"s", FieldFormat::Invalid, ""}, FormatCase{"n", FieldFormat::Invalid, ""},
                    FormatCase{"p", FieldFormat::Invalid, ""}, FormatCase{"lf", FieldFormat::Invalid, ""},
                    FormatCase{"*f", FieldFormat::Invalid, ""}, FormatCase{".1f%s", FieldFormat::Invalid, ""},
                    FormatCase{"123f", FieldFormat::Invalid, ""},
                    FormatCase{".100f", FieldFormat::Invalid, ""}, FormatCase{"f ", FieldFormat::Invalid, ""},
                    FormatCase{"%f", FieldFormat::Invalid, ""}));

TEST(FormatNumberTest, IntegerConversionsGetTheRoundedValue) {
  EXPECT_EQ(FormatNumber(ParseFieldFormat("i"), 2.5), "3");
  EXPECT_EQ(FormatNumber(ParseFieldFormat("3d"), -7.4), " -7");
  EXPECT_EQ(FormatNumber(ParseFieldFormat("i"), 1e30), "9200000000000000000");
  EXPECT_EQ(FormatNumber(ParseFieldFormat("i"), NAN), "nan");
  EXPECT_EQ(FormatNumber(DefaultFieldFormat(), 21.456f), "21.456");
  EXPECT_EQ(FormatNumber(ParseFieldFormat("99.2e"), 1e38).size(), 99u);
  EXPECT_EQ(FormatNumber(ParseFieldFormat("99.99f"), 1e300).size(), 401u);
}

struct DurationCase {
  double seconds;
  const char* text;
  friend void PrintTo(const DurationCase& c, std::ostream* os) { PrintLabel(c.text, os); }
};

class DurationTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTest, Shows) { EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Durations, DurationTest,
                         testing::Values(DurationCase{3725.4, "1h02,05"}, DurationCase{59, "00'59s"},
                                         DurationCase{307, "05'07s"}, DurationCase{3599.5, "1h00,00"},
                                         DurationCase{7507, "2h05,07"}, DurationCase{359999, "99h59,59"},
                                         DurationCase{360000, "100h00"}, DurationCase{432300, "120h05"},
                                         DurationCase{0, "00'00s"}, DurationCase{-59, "-00'59s"},
                                         DurationCase{INFINITY, "-"}));

TEST(WithoutSecondsTest, RemovesTheSecondsOnly) {
  EXPECT_EQ(WithoutSeconds("14:35:12"), "14:35");
  EXPECT_EQ(WithoutSeconds("2:35:12 PM"), "2:35 PM");
  EXPECT_EQ(WithoutSeconds("14:35"), "14:35");
  EXPECT_EQ(WithoutSeconds("14h35"), "14h35");
  EXPECT_EQ(WithoutSeconds(""), "");
}

TEST(DateSecondsTest, ReadsTheValueBits) {
  EXPECT_EQ(DateSeconds(0.0f), 0);
  EXPECT_EQ(DateSeconds(std::bit_cast<float>(int32_t{1700000000})), 1700000000);
  EXPECT_EQ(DateSeconds(std::bit_cast<float>(int32_t{-86400})), -86400);
}

}  // namespace
}  // namespace webgate
