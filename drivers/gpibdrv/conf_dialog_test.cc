#include "drivers/gpibdrv/conf_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "ui/ui_test_support.h"

namespace gpibdrv {
namespace {

class ConfDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::testing::UseDrivenHeadless(); }

  // Opens the dialog for current, lets act work on it, and gives what OK handed over.
  std::optional<GpibConfig> Run(const GpibConfig& current, const std::function<void(TConf&)>& act,
                                int resId = kFrenchTemplate) {
    std::optional<GpibConfig> accepted;
    TConf d(current, [&](const GpibConfig& c) { accepted = c; }, resId);
    std::thread run([&] { d.Execute(); });
    EXPECT_TRUE(d.WaitOpen(30000));
    act(d);
    run.join();
    return accepted;
  }
};

TEST_F(ConfDialogTest, ShowsTheSettings) {
  Run(GpibConfig{7, 12, 13, 0, false}, [](TConf& d) {
    EXPECT_EQ(d.Caption(), "Gpibdrv - configuration");
    ASSERT_EQ(d.ListCount(kTimeoutList), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(d.ListItem(kTimeoutList, i), kTimeoutTexts[i]);
    EXPECT_EQ(d.ListGetSel(kTimeoutList), 12);
    EXPECT_EQ(d.GetItemText(kAddressEdit), "7");
    EXPECT_EQ(d.GetItemText(kEos1Edit), "13");
    EXPECT_EQ(d.GetItemText(kEos2Edit), "0");
    EXPECT_FALSE(d.IsItemChecked(kEoiRadio));
    EXPECT_TRUE(d.IsItemChecked(kEosRadio));
    EXPECT_TRUE(d.IsItemEnabled(kEos1Edit));  // nothing depends on the mode
    d.Click(ui::IDCANCEL);
  });
}

TEST_F(ConfDialogTest, OkHandsOverWhatWasTypedAndCancelNothing) {
  auto accepted = Run(GpibConfig{5, 11, 13, 10, true}, [](TConf& d) {
    d.Type(kAddressEdit, "12");
    d.SelectItem(kTimeoutList, 14);
    d.Click(kEosRadio);
    d.Type(kEos1Edit, "266");  // the low byte is kept
    d.Type(kEos2Edit, "0");
    d.Click(ui::IDOK);
  });
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->adresse, 12);
  EXPECT_EQ(accepted->timeOut, 14);
  EXPECT_EQ(accepted->eos1, 10);
  EXPECT_EQ(accepted->eos2, 0);
  EXPECT_FALSE(accepted->eoi);

  EXPECT_FALSE(Run(GpibConfig{}, [](TConf& d) {
    d.Type(kAddressEdit, "3");
    d.Click(ui::IDCANCEL);
  }));
}

TEST_F(ConfDialogTest, AnUnknownTimeOutCodeShowsNoEntryAndStaysAsItWas) {
  auto accepted = Run(GpibConfig{5, 20, 13, 10, true}, [](TConf& d) {
    EXPECT_EQ(d.ListGetSel(kTimeoutList), -1);
    d.Click(ui::IDOK);
  });
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->timeOut, 20);
}

TEST(ConfTemplates, FrenchAndEnglishTexts) {
  auto texts = [](const ui::DialogTemplate& t) {
    std::string all;
    for (const auto& c : t.controls) all += c.text + "|";
    return all;
  };
  ui::DialogTemplate fr = ConfTemplate(true), en = ConfTemplate(false);
  EXPECT_EQ(fr.caption, "Gpibdrv - configuration");
  EXPECT_EQ(en.caption, "Gpibdrv - configuration");
  EXPECT_EQ(texts(fr),
            "Adresse GPIB||TimeOut I/O||D\xE9" "faut = 1s|Message d\xE9tection|mode EOI (d\xE9" "faut)|mode EOS|EOS = "
            "|||0:NA|(D\xE9" "cimal)|D'autres options de configuration sont disponibles \xE0 partir du programme "
            "CBCONF32 { groupe GPIB32 library } . Les Options ici d\xE9" "finies remplacent celles de CBCONF32!|OK|"
            "Annuler|");
  EXPECT_EQ(texts(en),
            "GPIB Adress||TimeOut I/O||Defaut = 1s|Message detection|EOI mode (defaut)|EOS mode|EOS = |||0:NA|"
            "(Decimal)|For more configuration capabilities, use CBCONF32 program { GPIB32 library group } . Note "
            "that the options defined here overwrite their equivalent in CBCONF32!|OK|Cancel|");
  for (const auto* t : {&fr, &en}) {
    std::vector<int> ids;
    for (const auto& c : t->controls)
      if (c.id != ui::kNoId) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<int>{101, 102, 103, 104, 106, 105, 1, 2}));
  }
}

TEST(ConfTemplates, TheUsersLanguagePicksTheTemplate) {
  setenv("QR_LANG", "FR", 1);
  EXPECT_EQ(ConfTemplateId(), 100);
  setenv("QR_LANG", "fr_CA", 1);
  EXPECT_EQ(ConfTemplateId(), 100);
  setenv("QR_LANG", "EN", 1);
  EXPECT_EQ(ConfTemplateId(), 110);
  setenv("QR_LANG", "de", 1);
  EXPECT_EQ(ConfTemplateId(), 110);
  unsetenv("QR_LANG");
}

}  // namespace
}  // namespace gpibdrv
