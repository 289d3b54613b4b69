// Real windows of the FLTK backend under a private Xvfb: shown, captured, clicked and typed in.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <map>
#include <sstream>
#include <thread>

#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "tests/ui/xsession.h"
#include "ui/backend.h"
#include "ui/dialog.h"

namespace uitest {
namespace {

struct Rect {
  int x, y, w, h;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

std::map<int, Rect> ReadRects(const std::string& path) {
  std::map<int, Rect> out;
  std::ifstream f(path);
  std::string word;
  while (f >> word) {
    if (word != "rect") continue;
    int id;
    Rect r;
    f >> id >> r.x >> r.y >> r.w >> r.h;
    out[id] = r;
  }
  return out;
}

std::string Demo() { return std::string(QR_TEST_BIN_DIR) + "/ui_demo"; }

std::string ReadAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    setenv("QR_UI", "fltk", 1);
    // In sanitizer builds the programs under test must not fail on the font libraries' caches.
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
  }
  Xvfb x_;
  plat::testing::TempDir dir_;
};

TEST_F(XvfbTest, DemoWindowShowsItsControlsAndTakesClicksAndTyping) {
  std::string report = dir_ / "report.txt";
  Program p({Demo(), report});
  ASSERT_TRUE(p.Started());
  auto w = WaitForWindow("Quorrel UI demo", 10000);
  ASSERT_TRUE(w) << "no window";
  auto img = CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(WritePng(*img, ArtifactDir() + "/ui_demo.png"));
  // The tiled strip starts at the window's top-left corner.
  EXPECT_EQ(img->At(1, 1) & 0xFCFCFC, 0x96B4E0u & 0xFCFCFC);

  auto rects = ReadRects(report);
  ASSERT_TRUE(rects.count(101) && rects.count(107) && rects.count(1));
  ClickAt(rects[101].cx(), rects[101].cy());
  PressKey("End");
  TypeText(" ok");
  ClickAt(rects[107].x + 5, rects[107].cy());
  ClickAt(rects[103].x + 5, rects[103].cy());
  ClickAt(rects[1].cx(), rects[1].cy());
  EXPECT_EQ(p.Wait(10000), 1);
  std::string r = ReadAll(report);
  EXPECT_NE(r.find("101=COM1:9600,N,8,1 ok\n"), std::string::npos) << r;
  EXPECT_NE(r.find("106=50\n"), std::string::npos) << r;
  EXPECT_NE(r.find("107=1\n"), std::string::npos) << r;
  EXPECT_NE(r.find("103=1\n"), std::string::npos) << r;
}

TEST_F(XvfbTest, EscapeEndsWithCancel) {
  std::string report = dir_ / "report.txt";
  Program p({Demo(), report});
  auto w = WaitForWindow("Quorrel UI demo", 10000);
  ASSERT_TRUE(w);
  auto rects = ReadRects(report);
  ClickAt(rects[101].cx(), rects[101].cy());
  PressKey("Escape");
  EXPECT_EQ(p.Wait(10000), 2);
}

TEST_F(XvfbTest, MessageBoxAnswersItsDefaultButtonOnEnterAndIgnoresEscapeWithoutCancel) {
  Program p({Demo(), dir_ / "unused.txt", "box"});
  auto w = WaitForWindow("Quorrel", 10000);
  ASSERT_TRUE(w);
  auto img = CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(WritePng(*img, ArtifactDir() + "/message_box.png"));
  ClickAt(w->x + 3, w->y + 3);
  PressKey("Escape");  // a Yes/No box has no Cancel: it stays
  EXPECT_EQ(p.Wait(300), -1);
  PressKey("Return");
  EXPECT_EQ(p.Wait(10000), 7);  // No, the default button
}

// The information window as a user sees it; returns the report its program wrote.
std::string ShowInfoWindow(const std::string& program, const std::string& png, plat::testing::TempDir& dir) {
  std::string report = dir / (png + ".txt");
  Program p({std::string(QR_TEST_BIN_DIR) + "/" + program, report});
  auto w = WaitForWindow("Pilot Informations", 10000);
  EXPECT_TRUE(w) << "no window";
  if (!w) return "";
  auto img = CapturePainted(*w);
  EXPECT_TRUE(img && WritePng(*img, ArtifactDir() + "/" + png));
  if (img) {
    // The window stands on the tiled strip: its first row's colour at the top.
    EXPECT_EQ(img->At(2, 0) & 0xF0F0F0, 0x96B4E0u & 0xF0F0F0);
  }
  auto rects = ReadRects(report);
  EXPECT_TRUE(rects.count(1));
  ClickAt(rects[1].cx(), rects[1].cy());
  EXPECT_EQ(p.Wait(10000), 1);
  return ReadAll(report);
}

TEST_F(XvfbTest, InformationWindowShowsTheVersionBlock) {
  std::string r = ShowInfoWindow("InfoWindowDemo", "pilot_informations.png", dir_);
  EXPECT_NE(r.find("103=InfoWindowDemo\n"), std::string::npos) << r;
  EXPECT_NE(r.find("102=Quorrel information window demo\n"), std::string::npos) << r;
  EXPECT_NE(r.find("105=1."), std::string::npos) << r;
  EXPECT_NE(r.find("101=Copyright"), std::string::npos) << r;
}

TEST_F(XvfbTest, InformationWindowOfAProgramWithoutVersionBlockIsEmpty) {
  std::string r = ShowInfoWindow("info_window_demo_bare", "pilot_informations_bare.png", dir_);
  EXPECT_EQ(r.substr(0, r.find("rect")), "103=\n105=\n102=\n101=\n");
}

// Tasks for the UI thread queued while it was busy elsewhere (here in a timer) wait behind one
// wake-up; when the first of them runs a modal loop, the loop must still take the others.
int TaskQueuedBehindAModalLoopRuns() {
  ui::DialogTemplate t;
  t.caption = "Busy owner";
  t.w = 100;
  t.h = 40;
  ui::Dialog owner(nullptr, t);
  t.caption = "Modal";
  ui::Dialog modal(nullptr, t);
  std::latch busy(1), queued(1);
  std::atomic<bool> ticked{false}, ran{false};
  owner.OnTimer([&](int) {
    if (ticked.exchange(true)) return;
    busy.count_down();
    queued.wait();
  });
  if (!owner.Create() || !owner.SetTimer(1, 10)) return 2;
  busy.wait();
  ui::TheBackend().Post([&] { modal.Execute(); });
  ui::TheBackend().Post([&] {
    ran = true;
    modal.Destroy();
  });
  queued.count_down();
  int rc = plat::testing::WaitUntil([&] { return ran.load(); }, 10000) ? 0 : 1;
  ui::TheBackend().Post([&] { modal.Destroy(); });  // wakes a stuck loop, so that the test ends
  owner.Destroy();
  return rc;
}

TEST_F(XvfbTest, ATaskQueuedBehindOneThatRunsAModalLoopStillRuns) {
  // In a child: this process's own UI thread would outlive this test's display.
  pid_t pid = fork();
  if (pid == 0) _exit(TaskQueuedBehindAModalLoopRuns());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the second task waited for the modal window to close";
}

}  // namespace
}  // namespace uitest
