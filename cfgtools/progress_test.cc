#include "cfgtools/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/resources.h"
#include "ui/ui_test_support.h"

namespace cfgtools {
namespace {

std::string Contents(std::FILE* f) {
  std::string out;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

// The window of each library shows the path, the bar and "done / found"; so does the terminal.
TEST(ProgressTest, WindowAndTerminalShowFilesDoneOfFilesFound) {
  ui::testing::UseDrivenHeadless();
  for (const char* file : {"MajResFR.dll", "MajResEN.dll", "SkipResFR.dll", "SkipResEN.dll"}) {
    SCOPED_TRACE(file);
    auto library = ui::ResourceModule::Load(std::string(QR_BIN_DIR) + "/" + file);
    ASSERT_TRUE(library);
    int templateId = std::string(file).starts_with("Maj") ? 10 : 20;
    std::FILE* terminal = std::tmpfile();
    {
      Progress p(*library, templateId, terminal);
      ASSERT_TRUE(p.Window().IsOpen());
      p.SetTotal(3);
      p.ShowPath("/srv/DATAS/new/a.ini");
      p.FileDone();
      EXPECT_EQ(p.Window().GetItemText(kProgressPath), "/srv/DATAS/new/a.ini");
      EXPECT_EQ(p.Window().GetItemText(kProgressCount), "1 / 3");
      EXPECT_EQ(p.Window().ProgressGetPos(kProgressBar), 1);
      p.FileDone();
      p.FileDone();
      EXPECT_EQ(p.Window().GetItemText(kProgressCount), "3 / 3");
    }
    std::string shown = Contents(terminal);
    std::fclose(terminal);
    EXPECT_NE(shown.find("\r1 / 3  /srv/DATAS/new/a.ini"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r3 / 3"), std::string::npos);
    EXPECT_EQ(shown.back(), '\n');
  }
}

TEST(ProgressTest, CountText) {
  EXPECT_EQ(ProgressCount(0, 0), "0 / 0");
  EXPECT_EQ(ProgressCount(12, 40), "12 / 40");
}

}  // namespace
}  // namespace cfgtools
