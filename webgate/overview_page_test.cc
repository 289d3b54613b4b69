#include "webgate/overview_page.h"

#include <gtest/gtest.h>

#include "webgate/testing/fake_variables.h"

namespace webgate {
namespace {

TEST(MirrorPrefixesTest, EachPrefixOnceInOrderOnlyComputerNameCharacters) {
  EXPECT_EQ(MirrorPrefixes({"0002.Humid_V", "Tcuve", "0001.Humid_V", "0002.Command", "AB.x",
                            "A<b>.Temp", "%%x.Temp", "PC-1.Temp"}),
            (std::vector<std::string>{"0001", "0002", "PC-1"}));
}

TEST(AcceptableLinkTest, OnlyWebAddresses) {
  EXPECT_TRUE(AcceptableLink("http://127.0.0.2:8080/data.qrl"));
  EXPECT_TRUE(AcceptableLink("https://pc12/"));
  EXPECT_FALSE(AcceptableLink("javascript:alert(1)"));
  EXPECT_FALSE(AcceptableLink(" http://x/"));
  EXPECT_FALSE(AcceptableLink(""));
}

FakeVariables Site() {
  return FakeVariables({
      {.name = "Title", .type = 3, .text = "Site <1>"},
      {.name = "0001.Humid_V", .value = 47.25f},
      {.name = "0001.Marche_Arret", .value = 1},
      {.name = "0002.Humid_V", .value = 3, .result = 2},
      {.name = "0002.Marche_Arret", .value = 0},
      {.name = "0002.Defaut", .type = 3, .text = "{LINK} <x>"},
      {.name = "0002.Nom_Essai", .type = 3, .text = ""},
  });
}

TEST(FillOverviewTest, RepeatsTheBlockForEachEquipmentReadingItsMirrors) {
  FakeVariables vars = Site();
  std::string page = FillOverview(
      "<h1>%%Title%%</h1><!--equipment--><a href=\"{LINK}\">{PREFIX}</a> %%.1f:Humid_V%% "
      "%%PWRSTATE%% [%%Defaut%%]\n<!--/equipment--><p>%%Title%%</p>",
      {{"0001", "http://127.0.0.2:81/?a=1&b=\"2\""}, {"0002", "javascript:x"}}, vars);
  EXPECT_EQ(page,
            "<h1>Site &lt;1&gt;</h1>"
            "<a href=\"http://127.0.0.2:81/?a=1&amp;b=&quot;2&quot;\">0001</a> 47.2 ON [ ]\n"
            "<a href=\"\">0002</a> - OFF (Alarm) [{LINK} &lt;x&gt;]\n"
            "<p>Site &lt;1&gt;</p>");
}

TEST(FillOverviewTest, WithoutABlockItIsAnOrdinaryTemplate) {
  FakeVariables vars = Site();
  EXPECT_EQ(FillOverview("<!--equipment-->%%Title%%", {{"0001", ""}}, vars),
            "<!--equipment-->Site &lt;1&gt;");
  EXPECT_EQ(FillOverview("a<!--equipment-->{PREFIX}<!--/equipment-->b", {}, vars), "ab");
}

}  // namespace
}  // namespace webgate
