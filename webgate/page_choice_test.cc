#include "webgate/page_choice.h"

#include <gtest/gtest.h>

#include "webgate/testing/test_label.h"

namespace webgate {
namespace {

struct PlanCase {
  const char* argument;
  bool applyQuery;
  bool dataPage;
  const char* templateName;
  friend void PrintTo(const PlanCase& c, std::ostream* os) { PrintLabel(c.argument, os); }
};

class PlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, Chooses) {
  RequestPlan p = PlanRequest(GetParam().argument);
  EXPECT_EQ(p.applyQuery, GetParam().applyQuery);
  EXPECT_EQ(p.dataPage, GetParam().dataPage);
  EXPECT_EQ(p.templateName, GetParam().templateName);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PlanTest,
    testing::Values(PlanCase{"/srv/web/DATA.QRL", false, true, ""},
                    PlanCase{"/srv/web/setv.qrl", true, false, "settings.html"},
                    PlanCase{"/srv/web/Settings.qrl", false, false, "settings.html"},
                    PlanCase{"/srv/data.qrl/settings.qrl", false, false, "settings.html"},
                    PlanCase{"/srv/web/index.html", false, false, ""}, PlanCase{"", false, false, ""}));

TEST(DataTemplateTest, FollowsTheMarker) {
  EXPECT_EQ(DataTemplate({"Pch200.id"}), "pch.html");
  EXPECT_EQ(DataTemplate({"PcChoc.id"}), "pcchoc.html");
  EXPECT_EQ(DataTemplate({"Station.id"}), "pc.html");
  EXPECT_EQ(DataTemplate({"PCCHOC2.ID"}), "pc.html");
  EXPECT_EQ(DataTemplate({}), "pch.html");
  EXPECT_EQ(DataTemplate({"Station.id", "Pch200.id"}), "pc.html");
}

}  // namespace
}  // namespace webgate
