#include "ui/resources.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "ui/dialog.h"
#include "ui/testing/headless.h"

namespace ui {
namespace {

std::string TestLibrary() { return std::string(QR_TEST_BIN_DIR) + "/TestresFR.dll"; }

TEST(ResourceModule, LoadsTemplatesStringsAndBitmapsOfALibrary) {
  std::string error;
  auto m = ResourceModule::Load(TestLibrary(), &error);
  ASSERT_TRUE(m) << error;
  ASSERT_TRUE(m->Resources().Dialog(10));
  EXPECT_EQ(m->Resources().Dialog(10)->caption, "Liste");
  EXPECT_EQ(m->Resources().String(110).value_or(""), "Charger les fichiers ?");
  EXPECT_FALSE(m->Resources().String(120));
  EXPECT_EQ(m->Resources().GetBitmap(2)->pixels[1], 0x405060u);
}

TEST(ResourceModule, DialogFromALibraryTemplate) {
  testing::UseDrivenHeadless();
  auto m = ResourceModule::Load(TestLibrary());
  ASSERT_TRUE(m);
  Dialog d(nullptr, 10, m.get());
  ASSERT_TRUE(d.Create());
  d.SetItemText(101, "C:\\Datas\\V2\\a.ini\r\nC:\\Datas\\V2\\b.ini\r\n");
  EXPECT_EQ(d.Caption(), "Liste");
  EXPECT_TRUE(d.HasItem(IDCANCEL));
  Dialog missing(nullptr, 20, m.get());
  EXPECT_EQ(missing.Execute(), -1);
}

TEST(ResourceModule, MissingOrForeignFilesDoNotLoad) {
  plat::testing::TempDir dir;
  std::string error;
  EXPECT_FALSE(ResourceModule::Load(dir / "ShockresFR.dll", &error));
  EXPECT_FALSE(error.empty());
  std::string junk = dir.Write("MajResFR.dll", "not an ELF file");
  EXPECT_FALSE(ResourceModule::Load(junk, &error));
  // A shared object that is not a resource library.
  EXPECT_FALSE(ResourceModule::Load(std::string(QR_TEST_BIN_DIR) + "/NotRes.dll", &error));
  EXPECT_NE(error.find("not a resource library"), std::string::npos) << error;
}

TEST(ResourceModule, LoadOrExitEndsWithABox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::UseDrivenHeadless();
  EXPECT_EXIT(ResourceModule::LoadOrExit("/nonexistent/Shockplan_FR.dll"), ::testing::ExitedWithCode(1),
              "box\tError\tCannot load the resource module /nonexistent/Shockplan_FR.dll");
}

}  // namespace
}  // namespace ui
