// chanctl against a private chanmgrd: its lines, its JSON, its exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "tests/chanmgr/child_process.h"

namespace {

using chanmgr_testing::PrivateInstance;

struct Result {
  int code;
  std::string out;
};

Result RunChanctl(std::vector<std::string> args) {
  args.insert(args.begin(), QR_BIN_DIR "/chanctl");
  ChildProcess p(args);
  Result r{0, ""};
  for (std::string line; !(line = p.ReadLine()).empty();) r.out += line + "\n";
  r.code = p.Wait();
  return r;
}

class ChanctlTool : public ::testing::Test {
 protected:
  PrivateInstance instance_;
  void SetUp() override { ASSERT_TRUE(instance_.Ready()); }
};

TEST_F(ChanctlTool, CreateSetGetInTextAndJson) {
  EXPECT_EQ(RunChanctl({"create", "Temper_V", "num"}).code, 0);
  EXPECT_EQ(RunChanctl({"create", "Défaut", "text"}).code, 0);
  EXPECT_EQ(RunChanctl({"set", "temper_v", "21.5"}).code, 0);
  EXPECT_EQ(RunChanctl({"set", "DÉFAUT", "Porte \"ouverte\""}).code, 0);
  ASSERT_TRUE(SetErrorV(SearchV("Temper_V"), kInError));
  Result get = RunChanctl({"get", "Temper_V", "d\xC3\xA9" "faut"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "Temper_V = 21.5 [error]\nDéfaut = Porte \"ouverte\"\n");
  Result json = RunChanctl({"-j", "get", "Temper_V", "Défaut"});
  EXPECT_EQ(json.out,
            "{\"name\":\"Temper_V\",\"type\":\"num\",\"value\":21.5,\"state\":2}\n"
            "{\"name\":\"Défaut\",\"type\":\"text\",\"value\":\"Porte \\\"ouverte\\\"\",\"state\":1}\n");
  char text[40];
  EXPECT_EQ(GetV(SearchV("D\xE9" "faut"), text, sizeof(text)), 1) << "stored as cp1252";
  Result list = RunChanctl({"list", "T*"});
  EXPECT_NE(list.out.find("Temper_V"), std::string::npos);
  EXPECT_EQ(list.out.find("faut"), std::string::npos);
}

// A shared variable is one the gateway client writes through from the remote PC.
TEST_F(ChanctlTool, CreateMakesASharedVariableOnRequest) {
  ASSERT_EQ(RunChanctl({"create", "Plain", "num"}).code, 0);
  ASSERT_EQ(RunChanctl({"create", "Consigne", "num", "shared"}).code, 0);
  EXPECT_EQ(GetPtrVar()[SearchV("Plain")].shared, 0);
  EXPECT_NE(GetPtrVar()[SearchV("Consigne")].shared, 0);
  EXPECT_EQ(RunChanctl({"create", "Other", "num", "public"}).code, 2);
}

TEST_F(ChanctlTool, ExitCodesTellNotFoundFromBadUsage) {
  ASSERT_EQ(RunChanctl({"create", "Num", "num"}).code, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"get", "Missing"}, 1},
      {{"get", "Num", "Missing"}, 1},
      {{"set", "Missing", "1"}, 1},
      {{"remove", "Missing"}, 1},
      {{"create", "Num", "num"}, 1},
      {{"quit", "NoSuchModule"}, 1},
      {{"set", "Num", "abc"}, 2},
      {{"set", "Num", "1", "--ramp", "5"}, 2},
      {{"create", "X", "float"}, 2},
      {{"create", std::string(25, 'x'), "num"}, 2},
      {{"frobnicate"}, 2},
      {{}, 2},
      {{"get"}, 2},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(RunChanctl(c.args).code, c.code) << what;
  }
}

// Options in either place, "--" before a value that begins with '-', and what the table cannot
// hold refused with exit code 2 rather than changed on the way.
TEST_F(ChanctlTool, OptionsAnywhereAndValuesTheTableCannotHoldAreRefused) {
  ASSERT_EQ(RunChanctl({"create", "Num", "num"}).code, 0);
  ASSERT_EQ(RunChanctl({"create", "Txt", "text"}).code, 0);
  ASSERT_EQ(RunChanctl({"create", "Porte", "onoff"}).code, 0);
  ASSERT_EQ(RunChanctl({"set", "Num", "123456789"}).code, 0);
  EXPECT_EQ(RunChanctl({"get", "-j", "Num"}).out,
            "{\"name\":\"Num\",\"type\":\"num\",\"value\":123456792,\"state\":1}\n");
  EXPECT_EQ(RunChanctl({"set", "Num", "-5"}).code, 0) << "a negative number is a value";
  EXPECT_EQ(RunChanctl({"get", "Num"}).out, "Num = -5\n");
  EXPECT_EQ(RunChanctl({"set", "Txt", "--", "-h"}).code, 0);
  EXPECT_EQ(RunChanctl({"get", "Txt"}).out, "Txt = -h\n");
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"-x", "list"}, 2},
      {{"get", "Num", "--frob"}, 2},
      {{"set", "Num", "nan"}, 2},
      {{"set", "Num", "inf"}, 2},
      {{"set", "Num", "0x10"}, 2},
      {{"set", "Num", "1e39"}, 2},
      {{"set", "Num", "1", "--ramp", "nan", "5"}, 2},
      {{"set", "Num", "1", "--ramp", "1e39", "5"}, 2},
      {{"set", "Porte", "5"}, 2},
      {{"create", "日本語", "num"}, 2},
      {{"set", "Txt", "température 日本"}, 2},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(RunChanctl(c.args).code, c.code) << what;
  }
  EXPECT_EQ(RunChanctl({"get", "Num"}).out, "Num = -5\n") << "nothing was written";
  EXPECT_EQ(RunChanctl({"get", "Txt"}).out, "Txt = -h\n");
  EXPECT_EQ(SearchV("???"), kErrNotFound);
  EXPECT_EQ(RunChanctl({"set", "Porte", "1"}).code, 0);
  EXPECT_EQ(RunChanctl({"get", "Porte"}).out, "Porte = 1\n");
  EXPECT_EQ(RunChanctl({"set", "Txt", "ligne 1\nligne 2"}).code, 0);
  EXPECT_EQ(RunChanctl({"get", "Txt"}).out, "Txt = ligne 1\\nligne 2\n") << "one value a line";
  EXPECT_EQ(RunChanctl({"set", "Txt", std::string(200, 'a')}).code, 0);
  char text[200] = {};
  GetV(SearchV("Txt"), text, sizeof text);
  EXPECT_EQ(std::string(text), std::string(179, 'a')) << "cut, with a warning on stderr";
}

TEST_F(ChanctlTool, WatchShowsChangesOnlyAndEndsWithTheManager) {
  int id = CreateV("Watched", kTypeNumeric, false);
  ChildProcess watch({QR_BIN_DIR "/chanctl", "watch", "Watched"});
  EXPECT_NE(watch.ReadLine().find(" Watched = 0"), std::string::npos);
  ASSERT_TRUE(DSetVF(id, 0));  // the same value: no line
  ASSERT_TRUE(DSetVF(id, 3));
  EXPECT_EQ(watch.ReadLine().substr(23), " Watched = 3");
  EXPECT_EQ(instance_.Stop(), 0);
  EXPECT_EQ(watch.ReadLine(10000), "");
  EXPECT_EQ(watch.Wait(), 1) << "the manager's end ends watch";
}

TEST_F(ChanctlTool, RampRenameRemoveAndParameters) {
  ASSERT_EQ(RunChanctl({"create", "Consigne", "num"}).code, 0);
  EXPECT_EQ(RunChanctl({"set", "Consigne", "10", "--ramp", "20", "60"}).code, 0);
  int id = SearchV("Consigne");
  EXPECT_EQ(GetStateV(id), 1);
  EXPECT_NEAR(GetPenteV(id), 10.0f, 1e-4);
  EXPECT_EQ(RunChanctl({"param", "Consigne", "Kp=2"}).code, 0);
  EXPECT_STREQ(GetNewParamsV(id), "Kp=2");
  EXPECT_EQ(RunChanctl({"rename", "Consigne", "Setpoint"}).code, 0);
  EXPECT_EQ(SearchV("Setpoint"), id);
  EXPECT_EQ(RunChanctl({"remove", "Setpoint"}).code, 0);
  EXPECT_LT(SearchV("Setpoint"), 0);
}

TEST_F(ChanctlTool, WatchPrintsALinePerChange) {
  int id = CreateV("Humid_V", kTypeNumeric, false);
  ChildProcess watch({QR_BIN_DIR "/chanctl", "watch", "Humid_V"});
  std::string first = watch.ReadLine();
  EXPECT_NE(first.find(" Humid_V = 0"), std::string::npos) << first;
  ASSERT_TRUE(DSetVF(id, 55));
  std::string line = watch.ReadLine();
  EXPECT_EQ(line.size(), std::string("2026-01-01 00:00:00.000 Humid_V = 55").size()) << line;
  EXPECT_EQ(line.substr(23), " Humid_V = 55");
  // Changes made while chanctl cannot read the row: each line still shows its own value.
  ASSERT_TRUE(Access());
  for (float v : {56.0f, 57.0f, 58.0f}) ASSERT_TRUE(DSetVF(id, v));
  Release();
  for (const char* v : {" Humid_V = 56", " Humid_V = 57", " Humid_V = 58"}) {
    line = watch.ReadLine();
    EXPECT_EQ(line.substr(std::min<size_t>(23, line.size())), v) << line;
  }
}

TEST_F(ChanctlTool, ModulesQuitShowAndRelease) {
  ChildProcess peer({QR_PEER, "serve"});
  ASSERT_EQ(peer.ReadLine(), "ready");
  Result modules = RunChanctl({"modules"});
  EXPECT_NE(modules.out.find("chanmgr_peer"), std::string::npos) << modules.out;
  EXPECT_EQ(RunChanctl({"show", "chanmgr_peer"}).code, 0);
  EXPECT_EQ(peer.ReadLine(), "show");
  EXPECT_EQ(RunChanctl({"release", "CHANMGR_PEER"}).code, 0);
  EXPECT_EQ(peer.ReadLine(), "released");
  EXPECT_EQ(peer.Wait(), 0);
  ChildProcess second({QR_PEER, "serve"});
  ASSERT_EQ(second.ReadLine(), "ready");
  EXPECT_EQ(RunChanctl({"quit", "chanmgr_peer"}).code, 0);
  EXPECT_EQ(second.ReadLine(), "quit");
  EXPECT_EQ(second.Wait(), 0);
}

TEST_F(ChanctlTool, JournalShowsReportsInUtf8) {
  SetError("Capteur d\xE9" "connect\xE9", false);
  Result j = RunChanctl({"journal"});
  EXPECT_NE(j.out.find("] error: Capteur déconnecté\n"), std::string::npos) << j.out;
}

// A line that is still being written when chanctl follows the journal comes out whole.
TEST_F(ChanctlTool, FollowedJournalGivesWholeLines) {
  std::string path = GetJournalPath();
  auto journal = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The manager's own first line comes before the half line.
  for (int i = 0; i < 500 && journal().find("started") == std::string::npos; ++i) usleep(10000);
  std::ofstream(path, std::ios::app) << "half a ";  // a writer half-way through its line
  ChildProcess follow({QR_BIN_DIR "/chanctl", "journal", "-f"});
  std::string started = follow.ReadLine();
  ASSERT_NE(started.find("] info: started"), std::string::npos) << started;
  std::ofstream(path, std::ios::app) << "line\n";
  SetError("next one", false);
  EXPECT_EQ(follow.ReadLine(), "half a line");
  EXPECT_NE(follow.ReadLine().find("] error: next one"), std::string::npos);
}

}  // namespace
