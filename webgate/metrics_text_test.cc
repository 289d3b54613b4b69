#include "webgate/metrics_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "webgate/testing/test_label.h"

namespace webgate {
namespace {

VariableReading Number(std::string name, float value, int result = 1, int type = 2) {
  return {.name = std::move(name), .type = type, .result = result, .number = value};
}

constexpr char kHead[] =
    "# HELP quorrel_value Value of an on/off or numeric variable of the Quorrel table.\n"
    "# TYPE quorrel_value gauge\n";
constexpr char kErrorHead[] =
    "# HELP quorrel_error 1 while the variable is in error (state 2), else 0.\n"
    "# TYPE quorrel_error gauge\n";

TEST(MetricsTextTest, GaugesGroupedWithMirrorsLabelledByEquipment) {
  std::string text = MetricsText(
      {Number("Tcuve", 21.5f), Number("0001.Humid_V", 47.25f, 2), Number("Marche_Arret", 1, 1, 1),
       {.name = "Nom_Essai", .type = 3, .result = 1, .text = "E1"},
       Number("Gone", 3, 3)},
      "SUPERV");
  EXPECT_EQ(text, std::string(kHead) +
                      "quorrel_value{name=\"Tcuve\",pc=\"SUPERV\"} 21.5\n"
                      "quorrel_value{name=\"Humid_V\",equipment=\"0001\",pc=\"SUPERV\"} 47.25\n"
                      "quorrel_value{name=\"Marche_Arret\",pc=\"SUPERV\"} 1\n" +
                      kErrorHead +
                      "quorrel_error{name=\"Tcuve\",pc=\"SUPERV\"} 0\n"
                      "quorrel_error{name=\"Humid_V\",equipment=\"0001\",pc=\"SUPERV\"} 1\n"
                      "quorrel_error{name=\"Marche_Arret\",pc=\"SUPERV\"} 0\n");
}

TEST(MetricsTextTest, EmptyTableStillDeclaresBothGauges) {
  EXPECT_EQ(MetricsText({}, "PC"), std::string(kHead) + kErrorHead);
}

struct LabelCase {
  const char* cp1252;
  const char* label;
  friend void PrintTo(const LabelCase& c, std::ostream* os) { PrintLabel(c.cp1252, os); }
};

class LabelValueTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelValueTest, EscapesAsTheFormatAsks) {
  EXPECT_EQ(PrometheusLabelValue(GetParam().cp1252), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelValueTest,
    testing::Values(LabelCase{"TpsTot_Ecoul\xE9", "TpsTot_Ecoul\xC3\xA9"},
                    LabelCase{"a\"b", "a\\\"b"}, LabelCase{"a\\b", "a\\\\b"},
                    LabelCase{"a\nb", "a\\nb"}, LabelCase{"Programme en cours", "Programme en cours"},
                    LabelCase{"\x80 \x9C", "\xE2\x82\xAC \xC5\x93"},
                    LabelCase{"} x=\"1", "} x=\\\"1"}));

TEST(PrometheusNumberTest, SpecialValuesUseTheFormatsWords) {
  EXPECT_EQ(PrometheusNumber(NAN), "NaN");
  EXPECT_EQ(PrometheusNumber(std::numeric_limits<float>::infinity()), "+Inf");
  EXPECT_EQ(PrometheusNumber(-std::numeric_limits<float>::infinity()), "-Inf");
  EXPECT_EQ(PrometheusNumber(0.1f), "0.1");
  EXPECT_EQ(PrometheusNumber(-40), "-40");
  EXPECT_EQ(PrometheusNumber(3.4e38f), "3.4e+38");
}

TEST(MirrorNameTest, OnlyAFourCharacterPrefixMakesAMirror) {
  EXPECT_EQ(SplitMirrorName("0002.Temper_V").equipment, "0002");
  EXPECT_EQ(SplitMirrorName("0002.Temper_V").name, "Temper_V");
  EXPECT_EQ(SplitMirrorName("CHAM.Command").equipment, "CHAM");
  EXPECT_EQ(SplitMirrorName("AB.Temp").equipment, "");
  EXPECT_EQ(SplitMirrorName("T.max.value").name, "T.max.value");
  EXPECT_EQ(SplitMirrorName("ABCD.").equipment, "");
  EXPECT_EQ(SplitMirrorName("Tcuve").name, "Tcuve");
}

}  // namespace
}  // namespace webgate
