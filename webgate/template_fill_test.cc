#include "webgate/template_fill.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "webgate/testing/fake_variables.h"
#include "webgate/testing/test_label.h"

namespace webgate {
namespace {

float DateValue(int32_t seconds) { return std::bit_cast<float>(seconds); }

FakeVariables Chamber() {
  return FakeVariables({
      {.name = "Temperature", .value = 21.456f},
      {.name = "Duree", .value = 3725.4f},
      {.name = "Court", .value = 59},
      {.name = "TpsTot_Ecoul\xE9", .value = 307},
      {.name = "Note", .type = 3, .text = "A&B \"q\" caf\xE9 <b>x</b> l'eau"},
      {.name = "Invalide", .value = 5, .result = 2},
      {.name = "Debut", .value = DateValue(1700000000)},
      {.name = "SansDate", .value = 0},
      {.name = "SansDateNegatif", .value = -0.0f},
      {.name = "Compteur", .value = 41.6f},
      {.name = "Titre", .type = 3, .text = "E&1"},
      {.name = "Vide", .type = 3, .text = ""},
  });
}

struct FillCase {
  const char* tmpl;
  const char* page;
  friend void PrintTo(const FillCase& c, std::ostream* os) { PrintLabel(c.tmpl, os); }
};

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, GivesPage) {
  FakeVariables vars = Chamber();
  EXPECT_EQ(FillTemplate(GetParam().tmpl, vars), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FillTest,
    testing::Values(
        FillCase{"T=%%Temperature%% C", "T=21.456 C"},
        FillCase{"%%.1f:Temperature%%", "21.5"},
        FillCase{"%%+08.3e:Temperature%%", "+2.146e+01"},
        FillCase{"%%d:Duree%%", "1h02,05"},
        FillCase{"%%d:Court%%", "00'59s"},
        FillCase{"%%d:TpsTot_Ecoule%%|%%d:tpstot_ecoule%%", "05'07s|05'07s"},
        FillCase{"[%%Note%%]", "[A&amp;B &quot;q&quot; caf&#233; &lt;b&gt;x&lt;/b&gt; l&#39;eau]"},
        FillCase{"[%%Absent%%]", "[ ]"},
        FillCase{"[%%.1f:Invalide%%]", "[-]"},
        FillCase{"%%D:Debut%%", "d1700000000 - 14:35"},
        FillCase{"[%%D:SansDate%%]", "[ ]"},
        FillCase{"[%%D:SansDateNegatif%%]", "[ ]"},
        FillCase{"%%i:Compteur%%|%%04x:Compteur%%", "42|002a"},
        // A text variable shows its text whatever the format asks for, even one that is no
        // number conversion (the format is never used on a text).
        FillCase{"%%d:Note%%", "A&amp;B &quot;q&quot; caf&#233; &lt;b&gt;x&lt;/b&gt; l&#39;eau"},
        FillCase{"[%%.1f:Titre%%|%%s:Titre%%|%%-20s:Titre%%|%%n:Titre%%]", "[E&amp;1|E&amp;1|E&amp;1|E&amp;1]"},
        FillCase{"[%%.1f:Vide%%|%%s:Vide%%]", "[|]"},
        // Formats that are not a number conversion are shown as written for a number, never used.
        FillCase{"%%s:Temperature%%|%%n:Temperature%%", "%%s:Temperature%%|%%n:Temperature%%"},
        FillCase{"%%.1f%n:Temperature%%", "%%.1f%n:Temperature%%"},
        FillCase{"%%999f:Temperature%%|%%lf:Temperature%%", "%%999f:Temperature%%|%%lf:Temperature%%"},
        FillCase{"%%:Temperature%%", "%%:Temperature%%"},
        FillCase{"a %%Temperature%% b %%Temp", "a 21.456 b %%Temp"},
        FillCase{"end %%", "end %%"},
        FillCase{"100% sur %%%%.", "100% sur  ."},
        FillCase{"no fields at all", "no fields at all"}));

TEST(FillTest, NulBytesOfTheTemplateBecomeSpaces) {
  FakeVariables vars = Chamber();
  std::string tmpl("a\0b%%Temperature%%\0%%Temp\0%%", 28);
  EXPECT_EQ(FillTemplate(tmpl, vars), "a b21.456  ");
}

TEST(FillTest, TimeKeepsItsSuffixWithoutSeconds) {
  FakeVariables vars = Chamber();
  vars.timeText = "2:35:12 PM";
  EXPECT_EQ(FillTemplate("%%D:Debut%%", vars), "d1700000000 - 2:35 PM");
}

struct PowerCase {
  std::vector<FakeVariable> vars;
  const char* shown;
  friend void PrintTo(const PowerCase& c, std::ostream* os) { PrintLabel(c.shown, os); }
};

class PowerStateTest : public testing::TestWithParam<PowerCase> {};

TEST_P(PowerStateTest, Shows) {
  FakeVariables vars(GetParam().vars);
  EXPECT_EQ(FillTemplate("%%PWRSTATE%%", vars), GetParam().shown);
}

FakeVariable Run(float v) { return {.name = "Marche_Arret", .value = v}; }
FakeVariable Text(const char* name, const char* text) { return {.name = name, .type = 3, .text = text}; }

INSTANTIATE_TEST_SUITE_P(
    States, PowerStateTest,
    testing::Values(
        PowerCase{{Run(1)}, "ON"},
        PowerCase{{Run(0), Text("Defaut", "Surchauffe"), Text("Nom_Essai", "E1")}, "OFF (Alarm)"},
        PowerCase{{Run(0), Text("Defaut", ""), Text("Nom_Essai", "E1")}, "OFF (Stopped)"},
        PowerCase{{Run(0), Text("Defaut", ""), Text("Nom_Essai", "")}, "OFF"},
        // A variable missing on the way: the field is an ordinary variable named PWRSTATE.
        PowerCase{{Run(0), Text("Nom_Essai", "E1")}, " "},
        PowerCase{{Run(0), Text("Defaut", ""), Text("PWRSTATE", "manuel")}, "manuel"},
        PowerCase{{}, " "}));

}  // namespace
}  // namespace webgate
