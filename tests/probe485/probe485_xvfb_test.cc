// The driver's window as a user sees it: a real window under a private Xvfb, captured.
#include <gtest/gtest.h>

#include "tests/probe485/probe485_fixture.h"
#include "tests/ui/xsession.h"

namespace probe485_test {
namespace {

class Probe485WindowTest : public Probe485Test {
 protected:
  void SetUp() override {
    Probe485Test::SetUp();
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    setenv("QR_UI", "fltk", 1);
    setenv("LSAN_OPTIONS", "suppressions=" QR_SOURCE_DIR "/tests/ui/lsan.supp:print_suppressions=0", 1);
  }
  uitest::Xvfb x_;
};

TEST_F(Probe485WindowTest, TheWindowShowsTheCountersAndClosesWithOk) {
  WriteConfig(FastConfig("L0=1,Ta,Ha\nL1=2,Tb,Hb\n"));
  std::string link = Link("com2");
  MapCom(2, link);
  sim::BusProbe silent = FixedProbe(2);
  silent.faults.silent = true;  // so that the window has errors to count too
  auto bus = Bus(link, {FixedProbe(1), silent});
  size_t d = Start();
  int id = LoadedModule(d);
  ASSERT_GE(id, 0);
  // A good and a failed query at least, so that the window has both to count.
  ASSERT_TRUE(WaitUntil([&] { return Shows("Ha", 31.0f, kValid) && bus->RequestTimes(2).size() >= 3 &&
                                     bus->RequestTimes(1).size() >= 2; }, 15000));

  ASSERT_TRUE(PostModuleMessage(id, kMsgShow));
  auto w = uitest::WaitForWindow("Probe485 v 1.2", 15000);
  ASSERT_TRUE(w) << "no window";
  auto img = uitest::CapturePainted(*w);
  ASSERT_TRUE(img);
  EXPECT_TRUE(uitest::WritePng(*img, uitest::ArtifactDir() + "/probe485_window.png"));
  // "raz" (7, 80, 40 x 14 in the template's 200 x 100 units), then the window once more.
  uitest::ClickAt(w->x + 27 * w->w / 200, w->y + 87 * w->h / 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a refresh of the counters
  auto reset = uitest::CapturePainted(*w);
  ASSERT_TRUE(reset);
  EXPECT_TRUE(uitest::WritePng(*reset, uitest::ArtifactDir() + "/probe485_window_raz.png"));
  uitest::PressKey("Return");                  // OK, the default button
  // The message thread is back from the window: it takes the next messages.
  size_t queries = bus->RequestTimes(1).size();
  EXPECT_TRUE(WaitUntil([&] { return bus->RequestTimes(1).size() > queries; }, 10000)) << "still polling";
  ASSERT_TRUE(PostModuleMessage(id, kMsgQuit));
  EXPECT_EQ(ExitCode(d), 0) << "the window did not close";
}

}  // namespace
}  // namespace probe485_test
