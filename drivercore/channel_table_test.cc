// Registration and the cycle on a private variable manager, the test process being the driver.
#include "drivercore/channel_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/thread_queue.h"

namespace drv {
namespace {

class TableDriver : public Driver {
 public:
  explicit TableDriver(std::vector<ChannelDef> table)
      : Driver(Sized(table.size())), table_(std::move(table)) {}
  static DriverSettings Sized(size_t n) {
    DriverSettings s;
    s.channelCount = static_cast<int32_t>(n);
    return s;
  }
  ChannelDef GetChannelDef(int i) override { return table_[i]; }
  bool OpenDevice(std::string*) override { return true; }
  void PollDevice() override { calls.push_back("poll"); }
  void EndOfCycle() override { calls.push_back("end"); }
  int32_t ReadChannel(int channel, char* value) override {
    calls.push_back("read " + std::to_string(channel));
    if (table_[channel].type == kTypeText) {
      std::strcpy(value, "texte");
    } else {
      std::memcpy(value, &next, sizeof next);
    }
    return result;
  }
  bool ApplyChannelParams(int channel, const char* params) override {
    calls.push_back("params " + std::to_string(channel) + " " + params);
    return accept;
  }

  std::vector<std::string> calls;
  float next = 1.5f;
  int32_t result = 1;
  bool accept = false;

 private:
  std::vector<ChannelDef> table_;
};

const std::vector<ChannelDef> kTable = {{"Temper_V", false, 2, 0}, {"Humid_V", false, 2, 0}};

class ChannelTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    ASSERT_TRUE(plat::EnsureMessageQueue());
    thread_ = plat::GetCurrentThreadId();
  }
  bool Register(TableDriver& d, const std::vector<std::string>& only = {}, const std::string& suffix = "") {
    return table_.RegisterChannels(d, only, suffix, &thread_);
  }
  VarInfo Info(const char* name) {
    VarInfo v{};
    GetVarInfo(SearchV(name), &v);
    return v;
  }
  std::string Journal() { return instance_.Journal(); }

  chanmgr_testing::PrivateInstance instance_;
  ChannelTable table_{GetMAXVAR()};
  uint32_t thread_ = 0;
};

TEST_F(ChannelTableTest, OnlyListSelectsWithoutCaseAndUnselectedChannelsAreNeverRead) {
  TableDriver d(kTable);
  ASSERT_TRUE(Register(d, {"humid_v"}, "_1"));
  EXPECT_LT(SearchV("Temper_V_1"), 0);
  EXPECT_LT(SearchV("Temper_V"), 0);
  int humid = SearchV("Humid_V_1");
  ASSERT_GE(humid, 0);
  EXPECT_EQ(table_.ChannelVar(0), -1);
  EXPECT_EQ(table_.ChannelVar(1), humid);
  EXPECT_EQ(table_.ChannelOf(humid), 1);
  table_.RunCycle(d);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"poll", "read 1", "end"}));
}

TEST_F(ChannelTableTest, OnlyListNamingNoChannelAndEmptyNamesCreateNothing) {
  TableDriver d({{"", false, 2, 0}, {"Temper_V", false, 2, 0}});
  ASSERT_TRUE(Register(d, {"Other_V", ""}));
  EXPECT_LT(SearchV("Temper_V"), 0);
  table_.RunCycle(d);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"poll", "end"}));
  TableDriver none({});
  EXPECT_TRUE(Register(none));
}

TEST_F(ChannelTableTest, ExistingVariableIsOpenedOnlyWhenTheSettingSaysSo) {
  int existing = CreateV("Temper_V", kTypeNumeric, false);
  ASSERT_GE(existing, 0);
  TableDriver open(kTable);
  open.Settings().openExistingVariables = true;
  ASSERT_TRUE(Register(open));
  EXPECT_EQ(table_.ChannelVar(0), existing);

  ChannelTable other(GetMAXVAR());
  TableDriver create({{"Temper_V", false, 2, 0}});
  EXPECT_FALSE(other.RegisterChannels(create, {}, "", &thread_));
  EXPECT_NE(Journal().find("CreateV \"Temper_V\""), std::string::npos) << Journal();
}

TEST_F(ChannelTableTest, StartStatesNotificationAndFlags) {
  TableDriver d({{"Out_V", false, 2, 0}, {"Cmd_V", true, 1, 0}, {"Shared_V", false, 2, kFlagShared}});
  d.Settings().channelsStartValid = true;
  d.Settings().outputsStartInError = true;
  ASSERT_TRUE(Register(d));
  EXPECT_EQ(Info("Out_V").state, kInError);  // both settings: the published channel ends in error
  EXPECT_EQ(Info("Cmd_V").state, kValid);
  EXPECT_EQ(Info("Cmd_V").subscribers, 1);
  EXPECT_EQ(Info("Out_V").subscribers, 0);
  EXPECT_NE(GetPtrVar()[SearchV("Shared_V")].shared, 0);
  EXPECT_EQ(GetPtrVar()[SearchV("Out_V")].shared, 0);
}

TEST_F(ChannelTableTest, ReadResultsDecideWriteAndErrorState) {
  TableDriver d({{"Temper_V", false, 2, 0}, {"Texte_V", false, 3, 0}});
  ASSERT_TRUE(Register(d));
  int temper = SearchV("Temper_V");
  float v = 0;
  d.result = -1;
  for (float value : {21.5f, 22.5f}) {  // every cycle writes the value, then marks it in error
    d.next = value;
    table_.RunCycle(d);
    EXPECT_EQ(GetV(temper, &v, 0), kInError);
    EXPECT_EQ(v, value);
  }
  d.result = 0;
  d.next = 99;
  table_.RunCycle(d);
  EXPECT_EQ(GetV(temper, &v, 0), kInError);
  EXPECT_EQ(v, 22.5f);  // nothing published
  d.result = 7;         // any other non-zero result counts as a new value
  table_.RunCycle(d);
  EXPECT_EQ(GetV(temper, &v, 0), kValid);
  EXPECT_EQ(v, 99);
  char text[50] = {};
  EXPECT_EQ(GetV(SearchV("Texte_V"), text, sizeof text), kValid);
  EXPECT_STREQ(text, "texte");
}

TEST_F(ChannelTableTest, ParametersPostedAfterQuietCyclesAreSeen) {
  TableDriver d(kTable);
  d.accept = true;
  ASSERT_TRUE(Register(d));
  for (int i = 0; i < 3; ++i) table_.RunCycle(d);
  uint32_t before = GetParamsGeneration();
  ASSERT_TRUE(PostParamsV(SearchV("Temper_V"), "A=1"));
  EXPECT_NE(GetParamsGeneration(), before);
  table_.RunCycle(d);
  ASSERT_TRUE(PostParamsV(SearchV("Humid_V"), "B=2"));
  table_.RunCycle(d);
  table_.RunCycle(d);
  int offers = 0;
  for (const auto& c : d.calls) offers += c == "params 0 A=1" || c == "params 1 B=2";
  EXPECT_EQ(offers, 2);
}

TEST_F(ChannelTableTest, ParametersWaitingBeforeRegistrationAreOfferedInTheFirstCycle) {
  int existing = CreateV("Humid_V", kTypeNumeric, false);
  ASSERT_TRUE(PostParamsV(existing, "Offset=1"));
  TableDriver d(kTable);
  d.Settings().openExistingVariables = true;
  d.accept = true;
  ASSERT_TRUE(Register(d));
  table_.RunCycle(d);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"poll", "read 0", "params 1 Offset=1", "read 1", "end"}));
}

TEST_F(ChannelTableTest, RefusedParametersAreOfferedEveryCycleUntilTaken) {
  TableDriver d(kTable);
  ASSERT_TRUE(Register(d));
  int humid = SearchV("Humid_V");
  ASSERT_TRUE(PostParamsV(humid, "Offset=0.3"));
  for (int i = 0; i < 3; ++i) table_.RunCycle(d);
  d.accept = true;
  table_.RunCycle(d);
  table_.RunCycle(d);
  int offers = 0;
  for (const auto& c : d.calls) offers += c == "params 1 Offset=0.3";
  EXPECT_EQ(offers, 4);
  EXPECT_FALSE(NewParamsV(humid));
}

}  // namespace
}  // namespace drv
