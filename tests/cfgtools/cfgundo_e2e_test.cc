#include "tests/cfgtools/cfgtools_fixture.h"

namespace cfgtools_test {
namespace {

constexpr char kWarningEn[] = "WARNING !!\\nDo you want to cancel the last configuration update ?";
constexpr char kWarningFr[] =
    "ATTENTION !!\\nVoulez-vous annuler la derni\xE8re mise \xE0 jour de votre configuration ?";
constexpr char kDoneEn[] = "The old configuration 'DATA' has been restored";
constexpr char kDoneFr[] = "L'ancienne configuration 'DATA' a \xE9t\xE9 restor\xE9" "e";

struct UndoCase {
  const char* language;
  const char* answers;  // nullptr: nobody answers (the default button, No)
  bool restored;
  const char* warning;
  const char* done;
};

class CfgundoTest : public CfgtoolsTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(CfgundoTest, AsksByLanguageAndRestoresOnYesOnly) {
  const UndoCase& c = GetParam();
  StartManager(c.language, "Chambre 3");
  Put(Data(), "/a.ini", "updated");
  Put(Data(), "/added.ini", "added by the update");
  Put(Undo(), "/a.ini", "before");
  Put(Undo(), "/gone/b.ini", "no folder in Data");
  Put(Undo(), "/.hidden", "passed over");
  EXPECT_EQ(Run("Cfgundo", {.answers = c.answers}), 0);
  std::string expected = std::string("box\tChambre 3\t") + c.warning + "\t" + (c.restored ? "6" : "7") + "\n";
  if (c.restored) expected += std::string("box\tChambre 3\t") + c.done + "\t1\n";
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(Bytes(Data() + "/a.ini"), c.restored ? "before" : "updated");
  EXPECT_EQ(Bytes(Data() + "/added.ini"), "added by the update");
  EXPECT_FALSE(fs::exists(Data() + "/gone"));
  EXPECT_FALSE(fs::exists(Data() + "/.hidden"));
  EXPECT_EQ(Bytes(Undo() + "/a.ini"), "before");  // it can be run again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CfgundoTest,
    ::testing::Values(UndoCase{"fr", "yes", true, kWarningFr, kDoneFr},
                      UndoCase{"FR", "no", false, kWarningFr, kDoneFr},
                      UndoCase{"EN", "yes", true, kWarningEn, kDoneEn},
                      UndoCase{"En", "no", false, kWarningEn, kDoneEn},
                      UndoCase{"DE", nullptr, false, kWarningEn, kDoneEn},
                      UndoCase{"fra", "yes", true, kWarningEn, kDoneEn}));

// An update, then the undo: Data is back as it was, the added file stays, Image keeps the update.
TEST_F(CfgtoolsTest, UndoPutsBackWhatTheUpdateReplaced) {
  Put(Source(), "/a.ini", "v2", kNew);
  Put(Source(), "/new.ini", "new", kNew);
  Put(Data(), "/a.ini", "v1", kOld);
  Put(Image(), "/a.ini", "v1", kOld);
  ASSERT_EQ(Merge(), 0);
  ASSERT_EQ(Bytes(Data() + "/a.ini"), "v2");
  EXPECT_EQ(Run("Cfgundo", {.answers = "yes"}), 0);
  EXPECT_EQ(Bytes(Data() + "/a.ini"), "v1");
  EXPECT_EQ(TimeOf(Data() + "/a.ini"), kOld);
  EXPECT_EQ(Bytes(Data() + "/new.ini"), "new");
  EXPECT_EQ(Bytes(Image() + "/a.ini"), "v2");
}

}  // namespace
}  // namespace cfgtools_test
