#include "tests/cfgtools/cfgtools_fixture.h"

namespace cfgtools_test {
namespace {

constexpr char kListFr[] = "Fichiers non mis \xE0 jour";

// An update from a source folder under "datas" (lower case) that left two changed files alone.
class SkiploadTest : public CfgtoolsTest {
 protected:
  std::string Source() const override { return dir_ / "datas/new"; }

  void SetUp() override {
    CfgtoolsTest::SetUp();
    for (const char* r : {"/a.ini", "/Prog/B.prg"}) {
      Put(Source(), r, std::string("delivered ") + r, kNew);
      Put(Data(), r, "user's", kOld + 10);
      Put(Image(), r, "shipped", kOld);
    }
    ASSERT_EQ(Merge(), 0);
    list_ = Bytes(SkipFile());
    ASSERT_EQ(list_.size(), Source().size() * 2 + 6 + 11 + 4) << list_;
    fs::remove(LogFile());
  }

  void ExpectNothingLoaded() {
    EXPECT_EQ(Bytes(Data() + "/a.ini"), "user's");
    EXPECT_EQ(Bytes(Image() + "/a.ini"), "shipped");
    EXPECT_EQ(Bytes(Data() + "/Prog/B.prg"), "user's");
  }

  std::string list_;
};

TEST_F(SkiploadTest, LoadsIntoDataAndImageAndTheNextUpdateSeesThemUnchanged) {
  EXPECT_EQ(Run("Skipload", {.answers = "ok,yes"}), 0);
  for (const char* r : {"/a.ini", "/Prog/B.prg"}) {
    std::string delivered = std::string("delivered ") + r;
    EXPECT_EQ(Bytes(Data() + r), delivered);
    EXPECT_EQ(Bytes(Image() + r), delivered);
    EXPECT_EQ(TimeOf(Data() + r), TimeOf(Image() + r));
  }
  EXPECT_EQ(Bytes(SkipFile()), list_);  // left for the next update to rewrite
  EXPECT_FALSE(fs::exists(Undo() + "/a.ini"));  // nothing backed up
  std::string log = Log();
  EXPECT_NE(log.find(std::string("window\t") + kListFr + "\tanswered 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("box\tSetup\tVoulez-vous remplacer"), std::string::npos) << log;
  EXPECT_NE(log.find("window\tChargement des fichiers\n"), std::string::npos) << log;
  EXPECT_NE(log.find("box\tSetup\tLes fichiers de la mise \xE0 jour ont \xE9t\xE9 charg\xE9s.\t1\n"),
            std::string::npos) << log;

  Put(Source(), "/a.ini", "next delivery", kNew + 100);
  ASSERT_EQ(Merge(), 0);
  EXPECT_EQ(Bytes(Data() + "/a.ini"), "next delivery");
  EXPECT_FALSE(fs::exists(SkipFile()));
}

TEST_F(SkiploadTest, CancelNoOrNobodyCopiesNothing) {
  for (const char* answers : {"cancel", "ok,no", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Run("Skipload", {.answers = answers}), 0);
    ExpectNothingLoaded();
  }
}

TEST_F(SkiploadTest, LinesWithoutAPlaceAreSkipped) {
  std::string noFolder = Put(dir_.path(), "/DATAS/top.ini", "x");
  std::string climbing = Source() + "/../../inst/Data/a.ini";
  Put(Inst(), "FilesSkip.txt",
      noFolder + "\r\n" + climbing + "\r\n" + dir_ / "elsewhere/a.ini" + "\r\n" + Source() +
          "/missing.ini\r\n" + Source() + "/Prog/B.prg\r\n");
  EXPECT_EQ(Run("Skipload", {.answers = "ok,yes"}), 0);
  EXPECT_EQ(Bytes(Data() + "/Prog/B.prg"), "delivered /Prog/B.prg");
  EXPECT_EQ(Bytes(Data() + "/a.ini"), "user's");
  EXPECT_FALSE(fs::exists(Data() + "/top.ini"));
  EXPECT_FALSE(fs::exists(Data() + "/missing.ini"));
}

TEST_F(SkiploadTest, NoSkipListSaysSoInTheUsersLanguage) {
  fs::remove(SkipFile());
  EXPECT_EQ(Run("Skipload", {.answers = "ok,yes"}), 0);
  EXPECT_EQ(Log(), "box\tSetup\tAucun fichier n'a \xE9t\xE9 laiss\xE9 de c\xF4t\xE9 par la derni\xE8re mise \xE0 jour.\t1\n");
  fs::remove(LogFile());
  StartManager("EN");
  EXPECT_EQ(Run("Skipload"), 0);
  EXPECT_EQ(Log(), "box\tSetup\tThe last configuration update left no file alone.\t1\n");
}

}  // namespace
}  // namespace cfgtools_test
