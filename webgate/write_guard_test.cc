#include "webgate/write_guard.h"

#include <gtest/gtest.h>

namespace webgate {
namespace {

struct GuardCase {
  const char* what;
  FetchMetadata fetch;
  bool written;
  friend void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.what; }
};

class MayWriteTest : public testing::TestWithParam<GuardCase> {};

TEST_P(MayWriteTest, Decides) {
  EXPECT_EQ(MayWrite(GetParam().fetch), GetParam().written) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MayWriteTest,
    testing::Values(
        GuardCase{"no headers (curl, older browsers)", {}, true},
        GuardCase{"own form", {"same-origin", "navigate", "document"}, true},
        GuardCase{"own page's fetch", {"same-origin", "cors", "empty"}, true},
        GuardCase{"typed or bookmarked", {"none", "navigate", "document"}, true},
        GuardCase{"link followed from another site", {"cross-site", "navigate", "document"}, true},
        GuardCase{"link from another port or host", {"same-site", "navigate", "document"}, true},
        GuardCase{"header case", {"Cross-Site", "Navigate", "Document"}, true},
        GuardCase{"image of another site", {"cross-site", "no-cors", "image"}, false},
        GuardCase{"script of another site", {"cross-site", "no-cors", "script"}, false},
        GuardCase{"fetch of another site", {"cross-site", "cors", "empty"}, false},
        GuardCase{"no-cors fetch of another site", {"cross-site", "no-cors", "empty"}, false},
        GuardCase{"frame of another site", {"cross-site", "navigate", "iframe"}, false},
        GuardCase{"image of another port or host", {"same-site", "no-cors", "image"}, false},
        GuardCase{"site without mode and dest", {"cross-site", "", ""}, false},
        GuardCase{"unknown site value", {"elsewhere", "no-cors", "image"}, false}),
    [](const testing::TestParamInfo<GuardCase>& param) {
      std::string name;
      for (const char* p = param.param.what; *p; ++p) {
        bool keep = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
        name += keep ? *p : '_';
      }
      return name;
    });

TEST(RequestOriginTest, OriginHeaderThenRefererOrigin) {
  EXPECT_EQ(RequestOrigin("http://forum.example:8080", "http://x/y"), "http://forum.example:8080");
  EXPECT_EQ(RequestOrigin("", "http://127.0.0.1:9000/page.html?a=1"), "http://127.0.0.1:9000");
  EXPECT_EQ(RequestOrigin("null", "https://mail.example/#inbox"), "https://mail.example");
  EXPECT_EQ(RequestOrigin("", ""), "");
  EXPECT_EQ(RequestOrigin("", "not a url"), "");
  EXPECT_EQ(RequestOrigin("http://a\nb", ""), "http://a?b");
  EXPECT_EQ(RequestOrigin(std::string(150, 'o'), ""), std::string(100, 'o') + "...");
}

TEST(RefusalTextTest, NamesTheVariablesHeadersAndOrigin) {
  EXPECT_EQ(RefusalText({"cross-site", "no-cors", "image"}, "http://forum.example",
                        {"Consigne", "Vitesse"}),
            "setv.qrl from another site not written (Sec-Fetch-Site cross-site, mode no-cors, "
            "dest image, origin http://forum.example): Consigne, Vitesse");
  EXPECT_NE(RefusalText({"cross-site", "cors", "empty"}, "", {"A"}).find("origin not given"),
            std::string::npos);
}

}  // namespace
}  // namespace webgate
