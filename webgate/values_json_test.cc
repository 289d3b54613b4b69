#include "webgate/values_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "webgate/testing/test_label.h"

namespace webgate {
namespace {

struct NamesCase {
  const char* uri;
  std::vector<std::string> names;
  friend void PrintTo(const NamesCase& c, std::ostream* os) { PrintLabel(c.uri, os); }
};

class RequestedNamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(RequestedNamesTest, Reads) { EXPECT_EQ(RequestedNames(GetParam().uri), GetParam().names); }

INSTANTIATE_TEST_SUITE_P(
    Queries, RequestedNamesTest,
    testing::Values(
        NamesCase{"/values.qrl?names=Temper_V,0001.Humid_V", {"Temper_V", "0001.Humid_V"}},
        NamesCase{"/values.qrl?x=1&names=A&names=B", {"A"}},
        NamesCase{"/values.qrl?names=Programme%20en+cours,TpsTot_Ecoul%C3%A9",
                  {"Programme en cours", "TpsTot_Ecoul\xE9"}},
        // The encoded separator belongs to the name; a bad escape stays as written.
        NamesCase{"/values.qrl?names=a%2Cb,100%", {"a,b", "100%"}},
        // Invalid UTF-8, a character without cp1252 form, a name too long: asked, never found.
        NamesCase{"/values.qrl?names=%E9,%E2%98%83,A123456789012345678901234", {"", "", ""}},
        NamesCase{"/values.qrl?names=", {}},
        NamesCase{"/values.qrl?namesake=A", {}},
        NamesCase{"/values.qrl", {}},
        NamesCase{"", {}}));

TEST(RequestedNamesTest, AnswersAtMostTheLimit) {
  std::string uri = "/values.qrl?names=A";
  for (int i = 0; i < 300; ++i) uri += ",A";
  EXPECT_EQ(RequestedNames(uri).size(), kMaxRequestedNames);
}

TEST(JsonStringTest, EscapesEverythingThatCouldEndItOrBecomeMarkup) {
  EXPECT_EQ(JsonString("caf\xE9 \x80"), "\"caf\xC3\xA9 \xE2\x82\xAC\"");
  EXPECT_EQ(JsonString("a\"b\\c\nd\te\x01"), "\"a\\u0022b\\u005cc\\u000ad\\u0009e\\u0001\"");
  EXPECT_EQ(JsonString("</script><b>&"), "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026\"");
  EXPECT_EQ(JsonString(""), "\"\"");
}

TEST(ValuesJsonTest, GivesEachAskedNameInOrder) {
  std::vector<VariableReading> vars = {
      {.name = "Tcuve", .type = 2, .result = 1, .number = 21.5f},
      {},
      {.name = "TProduit", .type = 2, .result = 2, .number = 23},
      {.name = "Nom_Essai", .type = 3, .result = 1, .text = "E\"1"},
      {.name = "Marche_Arret", .type = 1, .result = 1, .number = 1},
      {.name = "Bad", .type = 2, .result = 1, .number = NAN},
  };
  std::string json = ValuesJson({"tcuve", "Absent", "TProduit", "Nom_Essai", "Marche_Arret", "Bad"},
                                vars, 1766672000.125);
  EXPECT_EQ(json,
            "{\"time\":1766672000.125,\"values\":["
            "{\"name\":\"tcuve\",\"type\":2,\"valid\":true,\"value\":21.5},"
            "{\"name\":\"Absent\",\"exists\":false},"
            "{\"name\":\"TProduit\",\"type\":2,\"valid\":false,\"value\":23},"
            "{\"name\":\"Nom_Essai\",\"type\":3,\"valid\":true,\"text\":\"E\\u00221\"},"
            "{\"name\":\"Marche_Arret\",\"type\":1,\"valid\":true,\"value\":1},"
            "{\"name\":\"Bad\",\"type\":2,\"valid\":true,\"value\":null}]}");
}

}  // namespace
}  // namespace webgate
