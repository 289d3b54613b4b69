// Shockedit's dialog driven headless in this process, against the editor stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "plugins/shockedit/shockedit_dialog.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui/backend.h"
#include "ui/ui_test_support.h"

namespace plugin_test {
namespace {

constexpr const char* kCaption = "Shockedit - choc chaud/froid";
using Requests = std::vector<std::string>;
using namespace shockedit;

// b appears in a, in order, from index from on; the index after it, or npos.
size_t FindRun(const Requests& a, const Requests& b, size_t from = 0) {
  auto it = std::search(a.begin() + static_cast<long>(std::min(from, a.size())), a.end(), b.begin(), b.end());
  return it == a.end() ? std::string::npos : static_cast<size_t>(it - a.begin()) + b.size();
}

class ShockeditTest : public PlugInTest {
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
  }
  ui::Dialog* Start() {
    editor_ = std::make_unique<Editor>(dir_, ShockeditProgram());
    if (!editor_->Ready()) return nullptr;
    thread_ = std::thread([this] { code_ = shockedit::Run(std::string(QR_BIN_DIR) + "/"); });
    return ui::WaitForOpenWindow(kCaption, 20000);
  }
  bool Shows(ui::Dialog* d, int id, const std::string& text) {
    return WaitUntil([&] { return d->GetItemText(id) == text; });
  }
  // Waits until the refresh has asked for loop 0 n more times (n refreshes went by).
  bool Refreshes(int n) {
    auto count = [&] {
      Requests r = editor_->Requests();
      return std::count(r.begin(), r.end(), "voie=consfroid seg=0 ?");
    };
    long target = count() + n;
    return WaitUntil([&] { return count() >= target; });
  }

  std::unique_ptr<Editor> editor_;
  std::thread thread_;
  int code_ = -1;
};

TEST_F(ShockeditTest, ShowsTheProgramAtTheRightOfTheScreenAndTopmost) {
  ui::Dialog* d = Start();
  ASSERT_TRUE(d);
  // The read-out ran inside the set-up: every field is filled in when the window shows.
  EXPECT_EQ(d->GetItemText(kHotId), "120");
  EXPECT_EQ(d->GetItemText(kHotOffsetId), "+5");
  EXPECT_EQ(d->GetItemText(kHotTimeId), "0:30:00");
  EXPECT_EQ(d->GetItemText(kColdId), "-40");
  EXPECT_EQ(d->GetItemText(kColdOffsetId), "-10");
  EXPECT_EQ(d->GetItemText(kColdTimeId), "0:45:00");
  EXPECT_EQ(d->GetItemText(kCyclesId), "25");
  EXPECT_EQ(d->GetItemText(kDurationTextId), "31:15:00");
  EXPECT_EQ(FindRun(editor_->Requests(), {"voie=conschaud seg=0 ?", "voie=conschaud seg=1 ?",
                                          "voie=consfroid seg=1 ?", "voie=consfroid seg=0 ?", "bouc=0 ?"}),
            5u);
  int sw, sh, x, y, w, h;
  ui::ScreenSize(&sw, &sh);
  d->Position(&x, &y);
  d->ClientSize(&w, &h);
  EXPECT_EQ(x, sw - w - 32);
  EXPECT_EQ(y, (sh - h) / 2 - 40);
  EXPECT_TRUE(d->IsTopmost());
}

TEST_F(ShockeditTest, AHotChangeInTheEditorKeepsTheOffset) {
  ui::Dialog* d = Start();
  ASSERT_TRUE(d);
  size_t before = editor_->Requests().size();
  editor_->Send("set conschaud 0 140");
  ASSERT_TRUE(Shows(d, kHotId, "140"));
  // The field's own change wrote the hot value back and segment 1 as hot + offset.
  ASSERT_TRUE(WaitUntil([&] { return editor_->HasRequest("voie=conschaud seg=1 val=145.0"); }));
  EXPECT_NE(FindRun(editor_->Requests(), {"voie=conschaud seg=0 val=140.0"}, before), std::string::npos);
  ASSERT_TRUE(Refreshes(2));
  EXPECT_EQ(d->GetItemText(kHotOffsetId), "+5");
  EXPECT_NE(plat::testing::ReadBytes(editor_->ProgramFile()).find("channel conschaud -80 200 140 145"),
            std::string::npos);
}

TEST_F(ShockeditTest, TheCyclesFieldIsNotOverwrittenWhileFocused) {
  ui::Dialog* d = Start();
  ASSERT_TRUE(d);
  d->ClickInto(kCyclesId);
  editor_->Send("count 40");
  ASSERT_TRUE(WaitUntil([&] { return editor_->Has("command\tcount 40"); }));
  ASSERT_TRUE(Refreshes(3));
  EXPECT_EQ(d->GetItemText(kCyclesId), "25");
  d->ClickInto(kHotId);
  EXPECT_TRUE(Shows(d, kCyclesId, "40"));
}

TEST_F(ShockeditTest, AHotValueTheEditorBoundsComesBack) {
  ui::Dialog* d = Start();
  ASSERT_TRUE(d);
  size_t before = editor_->Requests().size();
  d->Type(kHotId, "240");  // within the field's range, beyond the channel's (200)
  d->PressEnter(kHotId);
  EXPECT_EQ(d->GetItemText(kHotId), "200");
  Requests sent = editor_->Requests();
  size_t at = FindRun(sent, {"voie=conschaud seg=0 val=240.0", "voie=conschaud seg=0 ?"}, before);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(FindRun(sent, {"voie=conschaud seg=1 val=205.0"}, at), std::string::npos);
}

TEST_F(ShockeditTest, FieldChangesWriteTheirSegments) {
  ui::Dialog* d = Start();
  ASSERT_TRUE(d);
  struct Case {
    int id;
    const char* text;
    Requests sent;
  } cases[] = {
      {kHotOffsetId, "20", {"voie=conschaud seg=1 val=140.0"}},
      {kColdOffsetId, "-5", {"voie=consfroid seg=0 val=-45.0"}},
      {kHotTimeId, "1:00:00", {"voie=consfroid seg=0 duree=3600"}},
      {kColdTimeId, "90", {"voie=consfroid seg=1 duree=90"}},
      {kCyclesId, "7", {"bouc=0 count=7"}},
      {kColdId, "-60", {"voie=consfroid seg=1 val=-60.0", "voie=consfroid seg=1 ?", "voie=consfroid seg=0 val=-65.0"}},
  };
  for (const Case& c : cases) {
    size_t before = editor_->Requests().size();
    d->Type(c.id, c.text);
    d->PressEnter(c.id);
    ASSERT_TRUE(WaitUntil([&] { return FindRun(editor_->Requests(), c.sent, before) != std::string::npos; }))
        << c.id;
  }
  ASSERT_TRUE(Refreshes(1));
  std::string saved = plat::testing::ReadBytes(editor_->ProgramFile());
  EXPECT_NE(saved.find("segments 3600 90\ncount 7\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("channel consfroid -100 20 -65 -60"), std::string::npos) << saved;
}

// Requests written without a wait reach even a slow editor: the next write waits until the
// editor has taken the previous one.
TEST_F(ShockeditTest, ABusyEditorMissesNoneOfTheRequestsWrittenInARow) {
  ui::Dialog* d = Start();
  ASSERT_TRUE(d);
  editor_->Send("fault slow");
  ASSERT_TRUE(WaitUntil([&] { return editor_->Has("command\tfault slow"); }));
  Requests want = {"voie=conschaud seg=1 val=150.0", "voie=consfroid seg=0 duree=60",
                   "voie=consfroid seg=1 duree=120", "bouc=0 count=9"};
  d->Type(kHotOffsetId, "30");
  d->PressEnter(kHotOffsetId);
  d->Type(kHotTimeId, "60");
  d->PressEnter(kHotTimeId);
  d->Type(kColdTimeId, "120");
  d->PressEnter(kColdTimeId);
  d->Type(kCyclesId, "9");
  d->PressEnter(kCyclesId);
  auto seen = [&] {
    Requests got;
    for (const std::string& r : editor_->Requests())
      if (std::find(want.begin(), want.end(), r) != want.end()) got.push_back(r);
    return got;
  };
  EXPECT_TRUE(WaitUntil([&] { return seen() == want; })) << ::testing::PrintToString(seen());
}

}  // namespace
}  // namespace plugin_test
