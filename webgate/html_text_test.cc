#include "webgate/html_text.h"

#include <gtest/gtest.h>

namespace webgate {
namespace {

TEST(WithNoticeTest, NoticeOpensTheBodyMadeSafe) {
  const std::string p = "<p class=\"webgate-notice\" style=\"color:#a00;font-weight:bold\">";
  EXPECT_EQ(WithNotice("<html><BODY class=\"x\"><h1>T</h1></body></html>", "a <b> & c"),
            "<html><BODY class=\"x\">" + p + "a &lt;b&gt; &amp; c</p><h1>T</h1></body></html>");
  EXPECT_EQ(WithNotice("<html><bodyx><body>z", "n"), "<html><bodyx><body>" + p + "n</p>z");
  EXPECT_EQ(WithNotice("no body", "n"), p + "n</p>no body");
  EXPECT_EQ(WithNotice("<body", "n"), p + "n</p><body");
}

}  // namespace
}  // namespace webgate
