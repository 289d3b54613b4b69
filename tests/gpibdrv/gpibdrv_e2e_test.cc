#include <gtest/gtest.h>

#include "tests/gpibdrv/gpibdrv_fixture.h"

namespace gpibdrv_test {
namespace {

using Clock = std::chrono::steady_clock;

// Every write of a variable, taken from its change messages.
class Changes {
 public:
  explicit Changes(const std::string& name) : id_(SearchV(name.c_str())) {
    plat::EnsureMessageQueue();
    EXPECT_TRUE(SetVNotify(id_, true, nullptr)) << name;
  }
  // Writes within timeoutMs.
  int Count(uint32_t timeoutMs) {
    int n = 0;
    plat::Msg m{};
    auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until)
      if (plat::GetMessageTimeout(&m, 20) == static_cast<int>(kMsgChange) && m.wParam == static_cast<uint64_t>(id_)) ++n;
    return n;
  }

 private:
  int id_;
};

TEST_F(GpibdrvTest, WithoutAnAddressTheBoardKeepsItsOwnAndExchangesInEoiMode) {
  GpibSim& sim = Sim();
  StartOnline();
  int state = 0;
  EXPECT_EQ(Text("RxGpibdrv", &state), "");
  EXPECT_EQ(state, 1);  // both channels start valid
  EXPECT_EQ(sim.Command("write one\\r\\ntwo"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "one"); }, 5000));  // cut at the first CR
  SetText("TxGpibdrv", "abc");
  EXPECT_EQ(sim.Command("read"), "read: abc [EOI]");  // unchanged, EOI on its last byte
  // Each transfer leaves the board online with the driver's settings.
  EXPECT_TRUE(sim.WaitStatus("online pad=4 tmo=11 eot=1 eos=0x0000"));
  EXPECT_EQ(sim.Command("write again"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "again"); }, 5000));
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));  // nothing written without the dialog
}

TEST_F(GpibdrvTest, AnAddressInTheFileReplacesTheBoardsOwn) {
  WriteConfig("Adresse=9\nTimeOut=12\n");
  GpibSim& sim = Sim();
  StartOnline("online pad=9 tmo=12 eot=1 eos=0x0000");
  EXPECT_EQ(sim.Command("write x"), "timeout");  // nobody listens at 4 any more
  EXPECT_EQ(sim.Command("address 9"), "ok");
  EXPECT_EQ(sim.Command("write x"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "x"); }, 5000));
}

TEST_F(GpibdrvTest, EosModeCrLfReadsStopAtLfAndRepliesGetCrLf) {
  WriteConfig("EOI=0\nEOS1=13\nEOS2=10\n");
  GpibSim& sim = Sim();
  StartOnline("online pad=4 tmo=11 eot=1 eos=0x0800");
  EXPECT_EQ(sim.Command("write ab\\rcd\\r\\n"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "ab"); }, 5000));
  // The read ends at the first LF; what follows is dropped with the message.
  EXPECT_EQ(sim.Command("write x\\r\\nrest"), "timeout");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "x"); }, 5000));
  SetText("TxGpibdrv", "1.5");
  EXPECT_EQ(sim.Command("read"), "read: 1.5\\r\\n [EOI]");
}

TEST_F(GpibdrvTest, EosModeWithoutEos2StopsAtEos1AndAppendsItAlone) {
  WriteConfig("EOI=0\nEOS1=13\nEOS2=0\n");
  GpibSim& sim = Sim();
  StartOnline("online pad=4 tmo=11 eot=1 eos=0x0800");
  EXPECT_EQ(sim.Command("write abc\\rdef"), "timeout");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "abc"); }, 5000));
  SetText("TxGpibdrv", "7");
  EXPECT_EQ(sim.Command("read"), "read: 7\\r [EOI]");
}

TEST_F(GpibdrvTest, AMessageOfOnlyCrLfPublishesNothing) {
  GpibSim& sim = Sim();
  StartOnline();
  EXPECT_EQ(sim.Command("write first"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "first"); }, 5000));
  Changes rx("RxGpibdrv");
  EXPECT_EQ(sim.Command("write \\r\\n"), "ok");
  EXPECT_EQ(rx.Count(300), 0);
  EXPECT_EQ(sim.Command("write second"), "ok");
  EXPECT_EQ(rx.Count(1000), 1);
  EXPECT_TRUE(Shows("RxGpibdrv", "second"));
}

TEST_F(GpibdrvTest, OfTwoRepliesWrittenBeforeTheReadOnlyTheSecondIsSent) {
  GpibSim& sim = Sim();
  StartOnline();
  SetText("TxGpibdrv", "first");
  SetText("TxGpibdrv", "second");
  ASSERT_TRUE(MessagesTaken());
  EXPECT_EQ(sim.Command("read"), "read: second [EOI]");
  EXPECT_EQ(sim.Command("read"), "timeout");  // nothing waits any more
}

TEST_F(GpibdrvTest, AReadWithoutReplyWithinAboutTwoSecondsTimesOut) {
  GpibSim& sim = Sim();
  StartOnline();
  auto start = Clock::now();
  EXPECT_EQ(sim.Command("read"), "timeout");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(ms, 1900);  // the driver waited for a reply
  EXPECT_LT(ms, 7500);  // and gave up before the controller's own 8 s
  // A reply written after the wait goes out at the next read.
  SetText("TxGpibdrv", "late");
  ASSERT_TRUE(MessagesTaken());
  EXPECT_EQ(sim.Command("read"), "read: late [EOI]");
}

TEST_F(GpibdrvTest, AReplyWrittenDuringTheWaitGoesOut) {
  GpibSim& sim = Sim();
  StartOnline();
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SetText("TxGpibdrv", "42");
  });
  EXPECT_EQ(sim.Command("read"), "read: 42 [EOI]");
  later.join();
}

TEST_F(GpibdrvTest, AReadEndingInErrorOrWithoutEndPublishesNothing) {
  GpibSim& sim = Sim();
  StartOnline();
  Changes rx("RxGpibdrv");
  // No EOI: the board's read times out after its 1 s.
  EXPECT_EQ(sim.Command("send abc"), "ok");
  // 800 bytes fill the buffer without an end; the rest is dropped.
  EXPECT_EQ(sim.Command("write " + std::string(900, 'x')), "timeout");
  EXPECT_EQ(rx.Count(1500), 0);
  EXPECT_EQ(sim.Command("write fine"), "ok");
  EXPECT_EQ(rx.Count(1000), 1);
  EXPECT_TRUE(Shows("RxGpibdrv", "fine"));
}

TEST_F(GpibdrvTest, QuitTakesTheBoardOffline) {
  GpibSim& sim = Sim();
  StartOnline();
  ASSERT_TRUE(PostModuleMessage(module_, kMsgQuit));
  EXPECT_EQ(ExitCode(0), 0);
  EXPECT_EQ(sim.Command("status"), "status: offline");
}

TEST_F(GpibdrvTest, WithoutABoardTheDriverEndsWithItsMessage) {
  const std::string settings[] = {"lib:" + (dir_ / "libgpib.so.0"), "lib:" QR_TEST_BIN_DIR "/libgpib_unusable.so",
                                  "sim:" + Socket(), "none"};
  for (const std::string& s : settings) {
    setenv("QR_GPIB", s.c_str(), 1);
    size_t d = Start();
    EXPECT_EQ(ExitCode(d), 1) << s;
  }
  std::string journal = Journal();
  size_t n = 0;
  for (size_t at = journal.find("Echec pour ouvrir GPIB0"); at != std::string::npos;
       at = journal.find("Echec pour ouvrir GPIB0", at + 1))
    ++n;
  EXPECT_EQ(n, 4u) << journal;
  EXPECT_LT(SearchV("RxGpibdrv"), 0);
}

TEST_F(GpibdrvTest, TheLoadedLibraryIsCalledAsTheBoardWants) {
  std::string log = dir_ / "calls.log";
  setenv("STANDIN_GPIB_LOG", log.c_str(), 1);
  setenv("QR_GPIB", "lib:" QR_TEST_BIN_DIR "/libgpib_standin.so", 1);
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("RxGpibdrv", "stand-in"); }, 5000));
  unsetenv("STANDIN_GPIB_LOG");
  std::string calls = plat::testing::ReadBytes(log);
  EXPECT_EQ(calls.substr(0, calls.find("ibwait")),
            "ibfind GPIB0\nibrsc 3 0\nibask 3 1\nibonl 3 1\nibconfig 3 1 9\nibconfig 3 3 11\n"
            "ibconfig 3 4 1\nibconfig 3 13 0\n");
  EXPECT_NE(calls.find("ibwait 3 0\nibrd 3 800\nibonl 3 1\n"), std::string::npos);
}

TEST_F(GpibdrvTest, WithoutADisplayTheDialogClosesWithCancelAndTheDriverGoesOn) {
  std::string windows = dir_ / "windows.log";
  setenv("QR_UI_LOG", windows.c_str(), 1);
  GpibSim& sim = Sim();
  StartOnline();
  ASSERT_TRUE(PostModuleMessage(module_, kMsgShow));
  EXPECT_TRUE(WaitUntil([&] {
    return plat::testing::ReadBytes(windows).find("Gpibdrv - configuration\tclosed") != std::string::npos;
  }, 10000)) << plat::testing::ReadBytes(windows);
  unsetenv("QR_UI_LOG");
  SetText("TxGpibdrv", "still here");
  EXPECT_EQ(sim.Command("read"), "read: still here [EOI]");
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
}

TEST_F(GpibdrvTest, HelpAnswersAtOnce) {
  for (const char* program : {"Gpibdrv", "gpibsim"}) {
    plat::Process p = plat::StartProcess(std::string("\"" QR_BIN_DIR "/") + program + "\" --help");
    ASSERT_TRUE(p.Wait(10000)) << program;
    EXPECT_EQ(p.ExitCode(), 0) << program;
  }
}

}  // namespace
}  // namespace gpibdrv_test
