// Shockplan's dialog driven headless in this process, against the editor stand-in.
#include <gtest/gtest.h>

#include <thread>

#include "plugins/shockplan/shockplan_dialog.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui/backend.h"
#include "ui/inputkit.h"
#include "ui/ui_test_support.h"

namespace plugin_test {
namespace {

constexpr const char* kCaption = "Shockplan - choc thermique 3 zones";
using Requests = std::vector<std::string>;

class ShockplanTest : public PlugInTest {
 protected:
  void SetUp() override {
    ui::testing::UseDrivenHeadless();
    PlugInTest::SetUp();
  }
  void TearDown() override {
    if (thread_.joinable()) {
      if (ui::Dialog* d = ui::FindOpenWindow(kCaption)) d->Destroy(ui::IDOK);
      thread_.join();
    }
    if (ui::IsWindowVisible(ui::GetHwndClavier())) ui::GetHwndClavier()->Destroy();
  }

  // The plug-in on the program, shown and loaded: the window with every field filled in.
  ui::Dialog* Start(const std::string& program) {
    editor_ = std::make_unique<Editor>(dir_, program);
    if (!editor_->Ready()) return nullptr;
    thread_ = std::thread([this] { code_ = shockplan::Run(std::string(QR_BIN_DIR) + "/"); });
    ui::Dialog* d = ui::WaitForOpenWindow(kCaption, 20000);
    if (!d || !WaitUntil([&] { return editor_->HasRequest("EnProgW=0"); })) return nullptr;
    ui::RunOnUi([] {});  // the load has run to its end
    return d;
  }
  // Types text into a field and confirms it, as the user does; the requests it sent.
  Requests Enter(ui::Dialog* d, int id, const std::string& text) {
    size_t before = editor_->Requests().size();
    d->Type(id, text);
    d->PressEnter(id);
    return After(editor_->Requests(), before);
  }
  Requests ClickBox(ui::Dialog* d) {
    size_t before = editor_->Requests().size();
    d->Click(shockplan::kDefrostBoxId);
    return After(editor_->Requests(), before);
  }

  std::unique_ptr<Editor> editor_;
  std::thread thread_;
  int code_ = -1;
};

TEST_F(ShockplanTest, ReadsTheProgramInOrderAndFillsItsFields) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  EXPECT_EQ(editor_->Requests(),
            (Requests{"voie=ConsChaud range?", "voie=ConsFroid range?", "bouc=0 ?",
                      "voie=ConsNacelle seg=-1 ?", "voie=ConsChaud seg=-1 ?", "voie=ConsFroid seg=-1 ?",
                      "voie=Nacelle-Froi seg=-1 ?", "voie=DefrostCycle seg=-1 ?", "voie=Cycles seg=-1 ?",
                      "EnProgW=0"}));
  EXPECT_EQ(d->GetItemText(shockplan::kHotId), "150");
  EXPECT_EQ(d->GetItemText(shockplan::kColdId), "-40");
  EXPECT_EQ(d->GetItemText(shockplan::kDwellId), "1:00:00");
  EXPECT_EQ(d->GetItemText(shockplan::kCyclesId), "10");
  EXPECT_EQ(d->GetItemText(shockplan::kDefrostId), "100");
  EXPECT_TRUE(d->IsItemChecked(shockplan::kDefrostBoxId));
  EXPECT_TRUE(d->IsItemEnabled(shockplan::kDefrostId));
  // The hot field is bounded by the ConsChaud range the editor gave (40 to 220).
  Enter(d, shockplan::kHotId, "500");
  EXPECT_EQ(d->GetItemText(shockplan::kHotId), "220");
}

TEST_F(ShockplanTest, HotAndColdChangesWriteTheirThreeSetsThenRefresh) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  EXPECT_EQ(Enter(d, shockplan::kHotId, "150.0"), Requests{});  // the value it already holds
  EXPECT_EQ(Enter(d, shockplan::kHotId, "180"),
            (Requests{"voie=ConsChaud seg=1 val=180.0 /fast", "voie=ConsNacelle seg=1 val=180.0 /fast",
                      "voie=ConsChaud seg=0 val=180.0 /fast", "RefreshT=1"}));
  EXPECT_EQ(Enter(d, shockplan::kHotId, "180"), Requests{});
  EXPECT_EQ(Enter(d, shockplan::kColdId, "-55"),
            (Requests{"voie=ConsFroid seg=0 val=-55.0 /fast", "voie=ConsNacelle seg=0 val=-55.0 /fast",
                      "voie=ConsFroid seg=1 val=-55.0 /fast", "RefreshT=1"}));
  // The editor saved them into its program.
  std::string saved = plat::testing::ReadBytes(editor_->ProgramFile());
  EXPECT_NE(saved.find("channel ConsNacelle -80 220 -55 180 -40"), std::string::npos) << saved;
  EXPECT_NE(saved.find("channel ConsChaud 40 220 180 180 150"), std::string::npos) << saved;
}

TEST_F(ShockplanTest, ADwellChangeSendsBothSegmentsThroughTheCradleEvenWhenUnchanged) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  Requests both = {"voie=ConsNacelle seg=0 duree=5400", "voie=ConsNacelle seg=1 duree=5400", "RefreshT=1"};
  EXPECT_EQ(Enter(d, shockplan::kDwellId, "1:30:00"), both);
  EXPECT_EQ(Enter(d, shockplan::kDwellId, "5400"), both);
  EXPECT_NE(plat::testing::ReadBytes(editor_->ProgramFile()).find("segments 5400 5400 60"), std::string::npos);
}

TEST_F(ShockplanTest, CyclesAreMirroredOnlyIntoATimedCyclesChannel) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  EXPECT_EQ(Enter(d, shockplan::kCyclesId, "12"),
            (Requests{"bouc=0 count=12", "voie=Cycles seg=0 val=12.0 /fast"}));
}

TEST_F(ShockplanTest, CyclesWithoutATimedCyclesChannelSetOnlyTheLoop) {
  ui::Dialog* d = Start(ShockplanProgram("channel DefrostCycle 0 999 100 100 100", "channel Cycles 0 9999"));
  ASSERT_TRUE(d);
  EXPECT_EQ(Enter(d, shockplan::kCyclesId, "12"), Requests{"bouc=0 count=12"});
}

TEST_F(ShockplanTest, TheDefrostBoxSetsOneHundredOnCheckAndZeroOnClear) {
  ui::Dialog* d = Start(ShockplanProgram("channel DefrostCycle 0 999 40 40 40"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetItemText(shockplan::kDefrostId), "40");
  EXPECT_EQ(ClickBox(d), (Requests{"voie=DefrostCycle seg=0 val=0.0 /fast", "RefreshT=1"}));
  EXPECT_FALSE(d->IsItemEnabled(shockplan::kDefrostId));
  // Checked again: 100 whatever it was, sent once (the field's own change finds it stored).
  EXPECT_EQ(ClickBox(d), (Requests{"voie=DefrostCycle seg=0 val=100.0 /fast", "RefreshT=1"}));
  EXPECT_TRUE(d->IsItemEnabled(shockplan::kDefrostId));
  EXPECT_EQ(d->GetItemText(shockplan::kDefrostId), "100");
  EXPECT_EQ(Enter(d, shockplan::kDefrostId, "100"), Requests{});
  EXPECT_EQ(Enter(d, shockplan::kDefrostId, "250"),
            (Requests{"voie=DefrostCycle seg=0 val=250.0 /fast", "RefreshT=1"}));
}

TEST_F(ShockplanTest, ADefrostSettingOfZeroShowsTheBoxClear) {
  ui::Dialog* d = Start(ShockplanProgram("channel DefrostCycle 0 999 0 0 0"));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->IsItemChecked(shockplan::kDefrostBoxId));
  EXPECT_TRUE(d->IsItemEnabled(shockplan::kDefrostBoxId));
  EXPECT_FALSE(d->IsItemEnabled(shockplan::kDefrostId));
}

TEST_F(ShockplanTest, WithoutADefrostChannelTheBoxAndItsFieldAreDisabled) {
  ui::Dialog* d = Start(ShockplanProgram("# no defrost"));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->IsItemEnabled(shockplan::kDefrostBoxId));
  EXPECT_FALSE(d->IsItemEnabled(shockplan::kDefrostId));
  EXPECT_EQ(ClickBox(d), Requests{});
}

TEST_F(ShockplanTest, AChangeWhileTheKeypadShowsIsNotSent) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  d->Click(shockplan::kHotId);  // the field opens the keypad
  ui::Dialog* keypad = ui::GetHwndClavier();
  ASSERT_TRUE(ui::IsWindowVisible(keypad));
  EXPECT_EQ(Enter(d, shockplan::kHotId, "190"), Requests{});
  EXPECT_EQ(d->GetItemText(shockplan::kHotId), "190");
  // Confirmed on the keypad itself, which hides first: sent.
  size_t before = editor_->Requests().size();
  for (int key : {214, 201, 209, 205}) keypad->Click(key);  // clear, 1, 9, 5
  keypad->Click(ui::IDOK);
  EXPECT_FALSE(ui::IsWindowVisible(keypad));
  EXPECT_EQ(After(editor_->Requests(), before),
            (Requests{"voie=ConsChaud seg=1 val=195.0 /fast", "voie=ConsNacelle seg=1 val=195.0 /fast",
                      "voie=ConsChaud seg=0 val=195.0 /fast", "RefreshT=1"}));
}

TEST_F(ShockplanTest, CancelGivesTheProgramWindowBackAndStaysOpen) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  d->PressClose();
  EXPECT_EQ(editor_->Requests().back(), "EnProgW=1");
  EXPECT_TRUE(d->IsOpen());
  d->Destroy(ui::IDOK);  // the dialog's own OK ends it without another request
  thread_.join();
  EXPECT_EQ(code_, 0);
  EXPECT_EQ(editor_->Requests().back(), "EnProgW=1");
}

TEST_F(ShockplanTest, AnEditorThatEchoesIsTakenAsSilent) {
  ui::Dialog* d = Start(ShockplanProgram());
  ASSERT_TRUE(d);
  editor_->Send("fault echo");
  ASSERT_TRUE(WaitUntil([&] { return editor_->Has("command\tfault echo"); }));
  auto start = std::chrono::steady_clock::now();
  Requests sent = Enter(d, shockplan::kCyclesId, "3");
  // Each exchange waited its 999 reads in vain; the set of the mirror still followed.
  EXPECT_EQ(sent, (Requests{"bouc=0 count=3", "voie=Cycles seg=0 val=3.0 /fast"}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1998));
}

}  // namespace
}  // namespace plugin_test
