#include <gtest/gtest.h>
#include <termios.h>

#include <fstream>

#include "platform/profile.h"
#include "tests/raw232/line_fixture.h"

namespace line_test {
namespace {

using namespace std::string_literals;

constexpr const char* kSerialCrLf = "[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\n";

TEST_F(LineTest, EmptyModeTakesTheFirstPortThatOpensAndTheModuleVariableShowsIt) {
  plat::testing::PtyLine& com2 = Pty(2);
  Pty(3);
  size_t d = Start("Raw232", "ignored");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_EQ(Text("Raw232"), "COM2: baud=9600 parity=N data=8 stop=1");
  termios t{};
  ASSERT_TRUE(com2.LineSettings(&t));
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(State("Rx232"), 1);
  EXPECT_EQ(State("Tx232"), 1);
}

TEST_F(LineTest, StartUpFailures) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {{"", "No serial port available"},
                        {"[Config]\nMode=COM3:9600,N,8,1\n", "Can't open > COM3:9600,N,8,1"}};
  for (const Case& c : cases) {
    WriteLineConfig(c.file);
    size_t d = Start("Raw232");
    EXPECT_EQ(ExitCode(d), 1) << c.message;
    EXPECT_NE(Journal().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(LineTest, CrLfLinesArePublishedAndTextsGoOutWithTheirTerminator) {
  plat::testing::PtyLine& com1 = Pty(1);
  const std::pair<const char*, const char*> terminators[] = {{"0", "\r\n"}, {"1", "\r"}, {"2", "\n"}};
  for (auto [eot, end] : terminators) {
    WriteLineConfig(kSerialCrLf + "Eot_Reply="s + eot + "\n");
    size_t d = Start("Raw232");
    ASSERT_GE(LoadedModule(d), 0);
    ASSERT_TRUE(com1.Write("ABC\r\n"));
    EXPECT_TRUE(WaitUntil([] { return Text("Rx232") == "ABC"; }));
    ASSERT_TRUE(SetText("Tx232", "T?"));
    EXPECT_EQ(com1.ReadUntil("T?"s + end, 5000), "T?"s + end);
    drivers_[d].Kill();
  }
}

TEST_F(LineTest, AMessageWithNulIsAnsweredNaAndPublishesNothing) {
  plat::testing::PtyLine& com1 = Pty(1);
  WriteLineConfig(kSerialCrLf);
  size_t d = Start("Raw232");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(com1.Write("A\0B\r\n"s));
  EXPECT_EQ(com1.ReadUntil("NA\r\n", 5000), "NA\r\n");
  ASSERT_TRUE(com1.Write("OK\r\n"));
  EXPECT_TRUE(WaitUntil([] { return Text("Rx232") == "OK"; }));
}

TEST_F(LineTest, IdleFramingPublishesAWholeBurst) {
  plat::testing::PtyLine& com1 = Pty(1);
  WriteLineConfig("[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\nEnableEOT=0\n");
  size_t d = Start("Raw232");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(com1.Write("12\r34"));
  EXPECT_TRUE(WaitUntil([] { return Text("Rx232") == "12\r34"; }));
  ASSERT_TRUE(SetText("Tx232", "raw"));
  EXPECT_EQ(com1.ReadUntil("raw", 5000), "raw");  // no terminator without CR/LF framing
  EXPECT_EQ(com1.ReadFor(100), "");
}

TEST_F(LineTest, TcpLineConnectsAndComesBackAfterThePeerClosed) {
  sim::LineSim& converter = TcpInstrument({{"T?", "T=1"}});
  WriteLineConfig("[Config]\nMode=127.0.0.1:" + std::to_string(converter.Port()) + "\nMessage=0,0\nEnableEOT=1\n");
  size_t d = Start("Raw232");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_EQ(Text("Raw232"), "127.0.0.1:" + std::to_string(converter.Port()));
  ASSERT_TRUE(SetText("Tx232", "T?"));
  EXPECT_TRUE(WaitUntil([] { return Text("Rx232") == "T=1"; }));
  EXPECT_EQ(converter.Connections(), 1);

  converter.SetReply("T?", "T=2");
  converter.Drop();
  ASSERT_TRUE(WaitUntil([&] { return converter.Connections() == 2; }));  // noticed, connected again
  EXPECT_EQ(Text("Rx232"), "T=1");  // nothing published meanwhile
  ASSERT_TRUE(SetText("Tx232", "T?"));
  EXPECT_TRUE(WaitUntil([] { return Text("Rx232") == "T=2"; }));
  EXPECT_EQ(converter.Count("T?"), 2);
}

TEST_F(LineTest, ALineThatGoesAwayIsRecoveredWithADebugJournalLine) {
  plat::testing::PtyLine& com1 = Pty(1);
  int debug = CreateV("_DebugMode_", kTypeNumeric, false);
  float on = 1;
  ASSERT_TRUE(SetV(debug, &on, false, 0, 0));
  WriteLineConfig(kSerialCrLf);
  size_t d = Start("Raw232");
  ASSERT_GE(LoadedModule(d), 0);
  com1.Hangup();
  EXPECT_TRUE(WaitUntil([&] { return Journal().find("Raw232: RS232 ERROR-> ") != std::string::npos; }));
  ASSERT_TRUE(com1.Restore());
  ASSERT_TRUE(WaitUntil([&] {
    com1.Write("back\r\n");
    return Text("Rx232") == "back";
  }));
}

TEST_F(LineTest, SecondInstanceUsesItsOwnFileAndSuffixedVariables) {
  plat::testing::PtyLine& com1 = Pty(1);
  plat::testing::PtyLine& com2 = Pty(2);
  WriteLineConfig(kSerialCrLf);
  WriteLineConfig("[Config]\nMode=COM2:9600,N,8,1\nMessage=0,0\n", "QR_raw232_1.inf");
  size_t first = Start("Raw232");
  ASSERT_GE(LoadedModule(first), 0);
  size_t second = Start("Raw232");
  ASSERT_GE(LoadedModule(second), 0);
  EXPECT_EQ(Text("Raw232_1"), "COM2:9600,N,8,1");
  ASSERT_TRUE(com2.Write("two\r"));
  ASSERT_TRUE(com1.Write("one\r"));
  EXPECT_TRUE(WaitUntil([] { return Text("Rx232_1") == "two" && Text("Rx232") == "one"; }));
}

TEST_F(LineTest, TheDialogOpensOnItsMessageAndCancelChangesNothing) {
  Pty(1);
  plat::testing::PtyLine& com2 = Pty(2);
  WriteLineConfig(kSerialCrLf);
  size_t d = Start("Raw232");
  int module = LoadedModule(d);
  ASSERT_GE(module, 0);
  // The headless window of a process nobody drives closes with Cancel: nothing changes.
  ASSERT_TRUE(PostModuleMessage(module, kMsgShow));
  std::string log = dir_ / "windows.log";
  EXPECT_TRUE(WaitUntil([&] { return plat::testing::ReadBytes(log).find("Raw232 - configuration communication") != std::string::npos; }));
  EXPECT_EQ(plat::GetProfileString(DriverFolder() + "QR_raw232.inf", "Config", "Mode", ""), "COM1:9600,N,8,1");
  ASSERT_TRUE(com2.Write("x\r"));
  EXPECT_EQ(Text("Rx232"), "");
}

}  // namespace
}  // namespace line_test
