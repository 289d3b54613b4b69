// The client operations on a private variable manager.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "chanmgr/testing/private_instance.h"
#include "gateway/gateway.h"
#include "platform/thread_queue.h"

namespace {

using chanmgr_testing::InstanceOptions;
using chanmgr_testing::PrivateInstance;

class ClientOps : public ::testing::Test {
 protected:
  PrivateInstance instance_{InstanceOptions{.maxVar = 64}};
  void SetUp() override { ASSERT_TRUE(instance_.Ready()); }
};

TEST_F(ClientOps, SetRequestTextsByTypeAndPrefix) {
  int num = CreateV("0001.SetPoint", kTypeNumeric, false);
  float v = 21.5f;
  ASSERT_TRUE(SetV(num, &v, true, 0, 0));
  int onoff = CreateV("Marche_Arret", kTypeOnOff, false);
  int text = CreateV("WarningMsg", kTypeText, false);
  ASSERT_TRUE(SetV(text, "Adoor open", true, 0, 0));
  std::string out;
  ASSERT_TRUE(gateway::FormatSetRequest(num, &out, 5));
  EXPECT_EQ(out, "V_SetPoint=21.5,1,0,0");
  ASSERT_TRUE(gateway::FormatSetRequest(num, &out, 0));
  EXPECT_EQ(out, "V_0001.SetPoint=21.5,1,0,0");
  ASSERT_TRUE(gateway::FormatSetRequest(onoff, &out, 0));
  EXPECT_EQ(out, "V_Marche_Arret=0,1,0,0");
  ASSERT_TRUE(gateway::FormatSetRequest(text, &out, 0));
  EXPECT_EQ(out, "V_WarningMsg=\"Adoor open\"");
  EXPECT_FALSE(gateway::FormatSetRequest(60, &out, 0));
  EXPECT_EQ(out, "");
}

TEST_F(ClientOps, RampingVariableCarriesTargetAndRemainingTime) {
  int ramp = CreateV("Temp_Cons", kTypeNumeric, false);
  float start = 10;
  ASSERT_TRUE(SetV(ramp, &start, true, 50, 120));
  std::string out;
  ASSERT_TRUE(gateway::FormatSetRequest(ramp, &out, 0));
  float value = 0, second = 0;
  int flag = 0, difference = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "V_Temp_Cons=%g,%i,%g,%i", &value, &flag, &second, &difference), 4)
      << out;
  EXPECT_EQ(second, 50);
  EXPECT_GE(difference, 118);
  EXPECT_LE(difference, 121);
}

TEST_F(ClientOps, CopyRecordInKeepsWhatIsLocalAndWritesWithoutNotification) {
  int idx = CreateV("Humid_V", kTypeNumeric, false);
  ASSERT_TRUE(plat::EnsureMessageQueue());
  uint32_t me = plat::GetCurrentThreadId();
  VarRecord& row = GetPtrVar()[idx];
  uint32_t wordB = row.wordB;
  row.removedBits = 0x05;  // pending reports of this PC's own pipe instances
  VarRecord rec = row;
  std::strcpy(rec.name, "HUMID_V");
  float remote = 55.5f;
  std::memcpy(rec.value, &remote, 4);
  rec.wordA = rec.wordB = 999;
  std::memset(rec.local1, 7, sizeof rec.local1);
  rec.removedBits = 0x3F;
  rec.transportFlags = 3;
  rec.receiverMark = 0;
  rec.receiverByte = 1;
  gateway::CopyRecordIn(idx, rec, &me, true);
  // Copies: the packed row's words are not aligned for a reference.
  EXPECT_EQ(uint32_t(row.wordB), wordB);
  EXPECT_EQ(uint32_t(row.wordA), wordB);
  EXPECT_EQ(row.receiverMark, 1);
  EXPECT_EQ(row.receiverByte, 0);
  EXPECT_EQ(row.local1[0], 0);
  EXPECT_EQ(row.removedBits, 0x05);
  EXPECT_EQ(row.transportFlags, 0);
  EXPECT_STREQ(row.name, "HUMID_V");  // the same name in another case goes in
  float got = 0;
  GetV(idx, &got, 0);
  EXPECT_EQ(got, 55.5f);
  plat::Msg msg{};
  EXPECT_FALSE(plat::PeekMessage(&msg, true));  // the copy itself notifies nobody
  float later = 1;
  ASSERT_TRUE(SetV(idx, &later, true, 0, 0));  // later changes reach the thread
  ASSERT_EQ(plat::GetMessageTimeout(&msg, 2000), int(kMsgChange));
  EXPECT_EQ(int(msg.wParam), idx);
  // Another name is kept: a rename goes through the manager.
  std::strcpy(rec.name, "Other_V");
  gateway::CopyRecordIn(idx, rec, nullptr, true);
  EXPECT_STREQ(row.name, "HUMID_V");
}

}  // namespace
