#include "sim/gpibsim/sim_bus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "hw/gpib/gpib.h"

namespace gpibsim {
namespace {

using gpib::sim::Op;
using gpib::sim::Reply;
using gpib::sim::Request;

constexpr int kLink = 1;
constexpr uint32_t kLong = 20000;  // a controller time-out no test waits for

class BusTest : public ::testing::Test {
 protected:
  BusTest() : bus_(BoardSettings{4, 13, true, 0}) {}
  void SetUp() override { ASSERT_EQ(Call(Op::Find, 0, 0, "GPIB0").result, 0); }

  Reply Call(Op op, int a = 0, int b = 0, std::string data = {}) {
    return bus_.Serve(kLink, Request{op, 0, a, b, std::move(data)});
  }
  // The controller's write on its own thread.
  std::future<bool> Write(std::string bytes, bool eoi = true, uint32_t timeoutMs = kLong) {
    return std::async(std::launch::async, [=, this] { return bus_.Write(4, bytes, eoi, timeoutMs); });
  }
  std::future<ControllerRead> Read(int endByte = -1, uint32_t timeoutMs = kLong) {
    return std::async(std::launch::async, [=, this] { return bus_.Read(4, endByte, timeoutMs); });
  }
  // Waits until the board sees the addressing bit.
  bool Addressed(int bit) {
    for (int i = 0; i < 2000; ++i) {
      if (Call(Op::Wait).sta & bit) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  Bus bus_;
};

TEST_F(BusTest, ReadStopsAtEoiWithEndAndTheWriteCompletes) {
  EXPECT_EQ(Call(Op::Wait).sta & (gpib::LACS | gpib::TACS), 0);
  auto w = Write("one\r\ntwo");
  ASSERT_TRUE(Addressed(gpib::LACS));
  Reply r = Call(Op::Rd, 800);
  EXPECT_EQ(r.data, "one\r\ntwo");
  EXPECT_EQ(r.cnt, 8);
  EXPECT_TRUE(r.sta & gpib::END);
  EXPECT_FALSE(r.sta & gpib::ERR);
  EXPECT_TRUE(w.get());
  EXPECT_EQ(Call(Op::Wait).sta & gpib::LACS, 0);  // unaddressed once done
}

TEST_F(BusTest, EndOfStringByteStopsAReadAndReinitialisingDropsTheRest) {
  Call(Op::Eos, gpib::REOS | '\n');
  auto w = Write("a\r\nb\r\n");
  ASSERT_TRUE(Addressed(gpib::LACS));
  Reply r = Call(Op::Rd, 800);
  EXPECT_EQ(r.data, "a\r\n");
  EXPECT_TRUE(r.sta & gpib::END);
  Call(Op::Onl, 1);
  EXPECT_FALSE(w.get());  // the board dropped the message it was in: the controller times out
  EXPECT_EQ(Call(Op::Ask, gpib::IbaEOSchar).value, 0);  // and its settings are its own again
}

TEST_F(BusTest, SevenBitCompareUnlessBinary) {
  Call(Op::Eos, gpib::REOS | '\n');
  auto w = Write("x\x8Ay");  // 0x8A is LF in 7 bits
  ASSERT_TRUE(Addressed(gpib::LACS));
  EXPECT_EQ(Call(Op::Rd, 800).data, "x\x8A");
  Call(Op::Eos, gpib::REOS | gpib::BIN | '\n');
  EXPECT_EQ(Call(Op::Rd, 800).data, "y");
  EXPECT_TRUE(w.get());
}

TEST_F(BusTest, AFullBufferHasNoEndAndASilentControllerTimesTheReadOut) {
  auto w = Write(std::string(900, 'x'));
  ASSERT_TRUE(Addressed(gpib::LACS));
  Reply r = Call(Op::Rd, 800);
  EXPECT_EQ(r.cnt, 800);
  EXPECT_FALSE(r.sta & (gpib::END | gpib::ERR));
  Call(Op::Onl, 1);
  EXPECT_FALSE(w.get());

  Call(Op::Config, gpib::IbcTMO, 9);  // 100 ms
  auto s = Write("abc", false);
  ASSERT_TRUE(Addressed(gpib::LACS));
  r = Call(Op::Rd, 800);
  EXPECT_EQ(r.data, "abc");
  EXPECT_EQ(r.sta & (gpib::ERR | gpib::TIMO | gpib::END), gpib::ERR | gpib::TIMO);
  EXPECT_EQ(r.err, gpib::EABO);
  EXPECT_TRUE(s.get());  // every byte was taken
}

TEST_F(BusTest, ATransferTheBoardHasNotSeenSurvivesItsReinitialisation) {
  auto w = Write("late");
  // No status poll yet: the board only learns of it after going online again.
  while (!(Call(Op::Config, gpib::IbcEOT, 1).sta & gpib::LACS)) std::this_thread::yield();
  Call(Op::Onl, 1);
  ASSERT_TRUE(Addressed(gpib::LACS));
  EXPECT_EQ(Call(Op::Rd, 800).data, "late");
  EXPECT_TRUE(w.get());
}

TEST_F(BusTest, TalkerRepliesWithEoiOnTheLastByteOrTheEndOfStringByte) {
  auto r = Read();
  ASSERT_TRUE(Addressed(gpib::TACS));
  Reply w = Call(Op::Wrt, 0, 0, "1.5\r\n");
  EXPECT_EQ(w.cnt, 5);
  EXPECT_FALSE(w.sta & gpib::ERR);
  ControllerRead got = r.get();
  EXPECT_EQ(got.bytes, "1.5\r\n");
  EXPECT_TRUE(got.eoi);
  EXPECT_FALSE(got.timedOut);

  Call(Op::Eos, gpib::XEOS | '\r');
  Call(Op::Config, gpib::IbcTMO, 9);
  r = Read();
  ASSERT_TRUE(Addressed(gpib::TACS));
  w = Call(Op::Wrt, 0, 0, "ab\rcd");
  got = r.get();
  EXPECT_EQ(got.bytes, "ab\r");  // EOI came with the CR
  EXPECT_TRUE(got.eoi);
  EXPECT_EQ(w.sta & gpib::ERR, gpib::ERR);  // the controller never took the rest
  EXPECT_EQ(w.cnt, 3);
}

TEST_F(BusTest, ControllerEndByteAndTimeOut) {
  Call(Op::Config, gpib::IbcEOT, 0);
  auto r = Read('\n');
  ASSERT_TRUE(Addressed(gpib::TACS));
  Call(Op::Wrt, 0, 0, "v\n");
  ControllerRead got = r.get();
  EXPECT_EQ(got.bytes, "v\n");
  EXPECT_FALSE(got.eoi);
  EXPECT_FALSE(got.timedOut);

  got = bus_.Read(4, -1, 50);  // nobody writes
  EXPECT_TRUE(got.timedOut);
  EXPECT_EQ(got.bytes, "");
}

TEST_F(BusTest, AnUnansweredReadEndsWhenTheBoardGoesOnlineAgain) {
  auto r = Read();
  ASSERT_TRUE(Addressed(gpib::TACS));
  Call(Op::Onl, 1);
  EXPECT_TRUE(r.get().timedOut);
}

TEST_F(BusTest, SettingsAndTheirLimits) {
  EXPECT_EQ(Call(Op::Ask, gpib::IbaPAD).value, 4);
  EXPECT_EQ(Call(Op::Config, gpib::IbcPAD, 7).sta & gpib::ERR, 0);
  EXPECT_EQ(Call(Op::Ask, gpib::IbaPAD).value, 7);
  EXPECT_EQ(bus_.Describe(), "online pad=7 tmo=13 eot=1 eos=0x0000");
  EXPECT_FALSE(bus_.Write(4, "x", true, kLong));  // nobody at the old address, at once
  for (auto [option, value] : {std::pair{gpib::IbcPAD, 31}, {gpib::IbcPAD, -1}, {gpib::IbcTMO, 18}, {99, 0}}) {
    Reply r = Call(Op::Config, option, value);
    EXPECT_EQ(r.sta & gpib::ERR, gpib::ERR) << option << " " << value;
    EXPECT_EQ(r.err, gpib::EARG);
  }
  EXPECT_EQ(Call(Op::Eos, 0x2000).err, gpib::EARG);
  Call(Op::Config, gpib::IbcEOSwrt, 1);
  EXPECT_EQ(Call(Op::Ask, gpib::IbaEOSwrt).value, 1);
  Call(Op::Onl, 1);
  EXPECT_EQ(bus_.Describe(), "online pad=4 tmo=13 eot=1 eos=0x0000");
}

TEST_F(BusTest, DescriptorsBelongToTheirConnectionUntilOffline) {
  EXPECT_EQ(bus_.Serve(2, Request{Op::Wait, 0, 0, 0, {}}).err, gpib::EDVR);  // another connection
  EXPECT_EQ(bus_.Serve(kLink, Request{Op::Wait, 5, 0, 0, {}}).err, gpib::EDVR);
  EXPECT_EQ(bus_.Serve(kLink, Request{Op::Find, 0, 0, 0, "GPIB1"}).result, -1);
  Call(Op::Onl, 0);
  EXPECT_EQ(bus_.Describe(), "offline");
  EXPECT_EQ(Call(Op::Wait).sta, gpib::ERR);
  EXPECT_EQ(Call(Op::Find, 0, 0, "gpib0").result, 0);
  bus_.LinkGone(2);  // not the owner: nothing happens
  EXPECT_NE(bus_.Describe(), "offline");
  bus_.LinkGone(kLink);
  EXPECT_EQ(bus_.Describe(), "offline");
}

}  // namespace
}  // namespace gpibsim
