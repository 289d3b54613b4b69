#include "sim/progeditor/test_program.h"

#include <gtest/gtest.h>

namespace progeditor {
namespace {

constexpr const char* kProgram =
    "# comment\n"
    "segments 3600 3600 60\n"
    "count 10\n"
    "channel ConsChaud 40 220 150 150 150  # hot\n"
    "channel Cycles 0 9999\n";

TestProgram Load() {
  std::string error;
  auto p = ParseProgram(kProgram, &error);
  EXPECT_TRUE(p) << error;
  return p ? *p : TestProgram{};
}

TEST(TestProgram, ReadsAndWritesItsFile) {
  TestProgram p = Load();
  ASSERT_EQ(p.channels.size(), 2u);
  EXPECT_EQ(p.durations, (std::vector<long>{3600, 3600, 60}));
  EXPECT_EQ(p.count, 10);
  EXPECT_TRUE(p.channels[1].values.empty());
  auto again = ParseProgram(FormatProgram(p), nullptr);
  ASSERT_TRUE(again);
  EXPECT_EQ(FormatProgram(*again), FormatProgram(p));
}

TEST(TestProgram, RefusesBadFilesWithTheLine) {
  std::string error;
  EXPECT_FALSE(ParseProgram("segments 10\nchannel A 0 1 1 2\n", &error));
  EXPECT_EQ(error, "line 2: more values than segments");
  EXPECT_FALSE(ParseProgram("channel A 0 1\n", &error));
  EXPECT_FALSE(ParseProgram("segments 10\nchannel A 5 1\n", &error));
  EXPECT_FALSE(ParseProgram("segments x\n", &error));
  EXPECT_FALSE(ParseProgram("segments 1\nchannel A 0 1\nchannel a 0 1\n", &error));
}

struct RequestCase {
  const char* request;
  const char* answer;  // nullptr: not answered
  Fault fault = Fault::None;
};

class RequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTest, AnswersAsThePlugInsRead) {
  TestProgram p = Load();
  Reply r = HandleRequest(p, GetParam().request, GetParam().fault);
  if (!GetParam().answer) {
    EXPECT_FALSE(r.answered);
    return;
  }
  EXPECT_TRUE(r.answered);
  EXPECT_EQ(r.text, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestTest,
    ::testing::Values(RequestCase{"voie=ConsChaud range?", "voie=ConsChaud min=40.0 max=220.0"},
                      RequestCase{"voie=conschaud seg=-1 ?", ":150.0 3600 150.0 3600 150.0 60"},
                      RequestCase{"voie=Cycles seg=-1 ?", ":"},
                      RequestCase{"voie=Nope seg=-1 ?", "erreur=voie"},
                      RequestCase{"voie=ConsChaud seg=-1 ?", ":150.0 3600 150.0 3600", Fault::Shape},
                      RequestCase{"voie=conschaud seg=1 ?", "voie=ConsChaud seg=1 val=150.0 duree=3600"},
                      RequestCase{"voie=conschaud seg=1 ?", "voie=ConsChaud seg=1 val=150.0", Fault::NoDuree},
                      RequestCase{"voie=conschaud seg=3 ?", "erreur=seg"},
                      RequestCase{"bouc=0 ?", "bouc=0 count=10 dureeprog=20:10:00"},
                      RequestCase{"bouc=1 ?", "erreur=bouc"},
                      RequestCase{"voie=ConsChaud seg=1 val=85.0 /fast", ""},
                      RequestCase{"bouc=0 count=3", ""},
                      RequestCase{"RefreshT=1", ""},
                      RequestCase{"EnProgW=0", ""},
                      RequestCase{"hello", "erreur=requete"},
                      RequestCase{"bouc=0 ?", nullptr, Fault::Silent},
                      RequestCase{"bouc=0 count=3", "bouc=0 count=3", Fault::Echo}));

TEST(TestProgram, SetsAreBoundedByTheChannelsRange) {
  TestProgram p = Load();
  EXPECT_TRUE(HandleRequest(p, "voie=conschaud seg=0 val=300.0", Fault::None).changed);
  EXPECT_FLOAT_EQ(p.channels[0].values[0], 220.0f);
  HandleRequest(p, "voie=ConsChaud seg=2 val=10.0 /fast", Fault::None);
  EXPECT_FLOAT_EQ(p.channels[0].values[2], 40.0f);
  HandleRequest(p, "voie=ConsNacelle seg=1 duree=900", Fault::None);  // unknown channel
  EXPECT_EQ(p.durations[1], 3600);
  HandleRequest(p, "voie=ConsChaud seg=1 duree=900", Fault::None);
  EXPECT_EQ(p.durations[1], 900);
  EXPECT_FALSE(HandleRequest(p, "voie=ConsChaud seg=1 duree=-5", Fault::None).changed);
  EXPECT_FALSE(HandleRequest(p, "bouc=0 ?", Fault::Silent).changed);
}

TEST(TestProgram, UserCommandsChangeTheProgram) {
  TestProgram p = Load();
  Fault f = Fault::None;
  EXPECT_TRUE(ApplyCommand(p, f, "set conschaud 1 90").changed);
  EXPECT_FLOAT_EQ(p.channels[0].values[1], 90.0f);
  EXPECT_TRUE(ApplyCommand(p, f, "count 4").changed);
  EXPECT_EQ(p.count, 4);
  EXPECT_TRUE(ApplyCommand(p, f, "duration 2 30").changed);
  EXPECT_FALSE(ApplyCommand(p, f, "fault echo").changed);
  EXPECT_EQ(f, Fault::Echo);
  EXPECT_FALSE(ApplyCommand(p, f, "set Cycles 0 3").ok);
  EXPECT_FALSE(ApplyCommand(p, f, "frobnicate").ok);
}

}  // namespace
}  // namespace progeditor
