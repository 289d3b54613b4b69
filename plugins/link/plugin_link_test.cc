#include "plugins/link/plugin_link.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace plugins {
namespace {

// The variable as an editor would change it: each read may first apply the next scripted
// change (a text, or a result code), so an answer comes after a given number of reads.
class FakeVar : public ExchangeVar {
 public:
  struct Step {
    int afterReads;  // reads since the last write before the text changes
    std::string text;
    int result = 1;
  };
  int Read(char* buffer, int size) override {
    ++reads;
    ++sinceWrite_;
    while (!script_.empty() && sinceWrite_ > script_.front().afterReads) {
      text = script_.front().text;
      result_ = script_.front().result;
      script_.pop_front();
    }
    if (result_ == 3) return 3;
    std::string t = text.substr(0, static_cast<size_t>(size - 1));
    std::copy(t.begin(), t.end(), buffer);
    buffer[t.size()] = '\0';
    return result_;
  }
  void Write(const std::string& t) override {
    writes.push_back(t);
    text = t;
    sinceWrite_ = 0;
    if (onWrite) onWrite(t);
  }
  bool Exists() override { return exists; }
  void Sleep(uint32_t ms) override { sleeps.push_back(ms); }

  void Then(int afterReads, std::string t, int result = 1) {
    script_.push_back({afterReads, std::move(t), result});
  }

  std::string text;
  bool exists = true;
  int reads = 0;
  std::vector<std::string> writes;
  std::vector<uint32_t> sleeps;
  std::function<void(const std::string&)> onWrite;

 private:
  std::deque<Step> script_;
  int sinceWrite_ = 0;
  int result_ = 1;
};

TEST(PlugInLink, ExchangeReturnsTheFirstTextThatDiffersFromTheRequest) {
  FakeVar v;
  PlugInLink link(v, 180);
  v.Then(3, "voie=ConsChaud min=-80.0 max=220.0");
  EXPECT_TRUE(link.Exchange("voie=ConsChaud range?"));
  EXPECT_EQ(link.Answer(), "voie=ConsChaud min=-80.0 max=220.0");
  EXPECT_EQ(v.writes, std::vector<std::string>{"voie=ConsChaud range?"});
  ASSERT_GE(v.sleeps.size(), 1u);
  EXPECT_EQ(v.sleeps[0], 0u);  // the time slice is given up right after the write
  EXPECT_EQ(v.reads, 4);
}

TEST(PlugInLink, AnAnswerEqualToTheRequestIsNeverSeen) {
  FakeVar v;
  PlugInLink link(v, 180);
  EXPECT_FALSE(link.Exchange("RefreshT=1"));
  EXPECT_EQ(v.reads, PlugInLink::kPolls);
  for (size_t i = 1; i < v.sleeps.size(); ++i) EXPECT_EQ(v.sleeps[i], 1u);
}

TEST(PlugInLink, AnEmptyAnswerIsAnAnswer) {
  FakeVar v;
  PlugInLink link(v, 180);
  v.Then(0, "");
  EXPECT_TRUE(link.Exchange("EnProgW=0"));
  EXPECT_EQ(link.Answer(), "");
}

TEST(PlugInLink, AnswersAreCutToTheReadBuffer) {
  FakeVar v;
  PlugInLink link(v, 100);
  v.Then(0, std::string(150, 'x'));
  EXPECT_TRUE(link.Exchange("bouc=0 ?"));
  EXPECT_EQ(link.Answer().size(), 99u);
}

TEST(PlugInLink, WaitClearedStopsAtTheEmptyTextAndGivesUpSilently) {
  FakeVar v;
  PlugInLink link(v, 100);
  link.PostRequest("voie=conschaud seg=0 val=80.0");
  v.Then(5, "");
  link.WaitCleared();
  EXPECT_EQ(v.reads, 6);
  for (uint32_t s : v.sleeps) EXPECT_EQ(s, 2u);
  v.reads = 0;
  link.PostRequest("voie=conschaud seg=0 val=81.0");
  link.WaitCleared();  // the editor never empties it
  EXPECT_EQ(v.reads, PlugInLink::kPolls);
}

TEST(PlugInLink, SegmentAnswerNeedsBothKeys) {
  FakeVar v;
  PlugInLink link(v, 100);
  link.PostRequest("voie=conschaud seg=1 ?");
  v.Then(1, "val=70.0");
  v.Then(4, "voie=conschaud seg=1 val=95.0 duree=1800");
  float value = 0;
  long duration = 0;
  EXPECT_TRUE(link.WaitSegmentAnswer(&value, &duration));
  EXPECT_FLOAT_EQ(value, 95.0f);
  EXPECT_EQ(duration, 1800);
  EXPECT_EQ(v.reads, 5);
}

TEST(PlugInLink, SegmentAnswerWithoutDurationRunsOutHavingTakenTheValue) {
  FakeVar v;
  PlugInLink link(v, 100);
  link.PostRequest("voie=conschaud seg=1 ?");
  v.Then(0, "val=70.0");
  float value = 0;
  long duration = 42;
  EXPECT_FALSE(link.WaitSegmentAnswer(&value, &duration));
  EXPECT_FLOAT_EQ(value, 70.0f);
  EXPECT_EQ(duration, 42);
  EXPECT_EQ(v.reads, PlugInLink::kPolls);
}

TEST(PlugInLink, LoopAnswerWaitsForCount) {
  FakeVar v;
  PlugInLink link(v, 100);
  link.PostRequest("bouc=0 ?");
  v.Then(2, "bouc=0 count=7 dureeprog=2:00:00");
  EXPECT_TRUE(link.WaitLoopAnswer());
  EXPECT_EQ(link.Answer(), "bouc=0 count=7 dureeprog=2:00:00");
}

TEST(PlugInLink, ARequestPostedWithoutWaitIsTakenBeforeTheNextIsWritten) {
  FakeVar v;
  PlugInLink link(v, 100);
  link.PostRequest("voie=consfroid seg=0 duree=60");
  v.Then(3, "");  // the editor takes it after a few reads
  // From here on a quick editor: it takes each request before the next read.
  v.onWrite = [&](const std::string&) { v.Then(0, ""); };
  link.PostRequest("bouc=0 count=5");
  EXPECT_EQ(v.writes, (std::vector<std::string>{"voie=consfroid seg=0 duree=60", "bouc=0 count=5"}));
  EXPECT_EQ(v.reads, 4);
  // With a quick editor each post costs one read.
  v.reads = 0;
  link.PostRequest("voie=consfroid seg=1 duree=90");
  link.PostRequest("voie=consfroid seg=0 duree=90");
  EXPECT_EQ(v.reads, 2);
}

TEST(PlugInLink, ExchangeWithoutEarlierPostReadsNothingBeforeWriting) {
  FakeVar v;
  PlugInLink link(v, 180);
  v.onWrite = [&](const std::string&) { EXPECT_EQ(v.reads, 0); };
  v.Then(0, "");
  EXPECT_TRUE(link.Exchange("EnProgW=1"));
}

TEST(PlugInLinkDeath, ResultThreeEndsTheProcessWithCodeZero) {
  EXPECT_EXIT(
      {
        FakeVar v;
        PlugInLink link(v, 180);
        v.Then(2, "", 3);
        link.Exchange("bouc=0 ?");
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        FakeVar v;
        PlugInLink link(v, 100);
        v.Then(0, "", 3);
        link.WaitCleared();
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PlugInLinkDeath, AVanishedVariableEndsTheProcessWithCodeZero) {
  EXPECT_EXIT(
      {
        FakeVar v;
        v.exists = false;
        PlugInLink link(v, 100);
        link.ExitIfGone();
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace plugins
