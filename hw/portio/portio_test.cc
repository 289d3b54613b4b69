#include "hw/portio/portio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "hw/portio/backend_choice.h"
#include "hw/portio/sim_card.h"
#include "platform/clock.h"

namespace portio {
namespace {

TEST(BackendChoice, UnsetMeansTheMachineSimNamesACardAnythingElseIsRefused) {
  EXPECT_EQ(ChooseBackend(nullptr).kind, BackendChoice::Machine);
  EXPECT_EQ(ChooseBackend("").kind, BackendChoice::Machine);
  BackendChoice sim = ChooseBackend("sim:bench-1.a_b");
  EXPECT_EQ(sim.kind, BackendChoice::Simulated);
  EXPECT_EQ(sim.card, "bench-1.a_b");
  for (const char* bad : {"sim:", "sim:../x", "sim:a b", "SIM:x", "real", "sim:/dev/shm/x"}) {
    BackendChoice c = ChooseBackend(bad);
    EXPECT_EQ(c.kind, BackendChoice::Invalid) << bad;
    EXPECT_NE(c.error.find("QR_PORTIO"), std::string::npos) << bad;
  }
  EXPECT_FALSE(ValidCardName(std::string(65, 'a')));
}

std::string CardName(const char* what) { return std::string(what) + "-" + std::to_string(getpid()); }

class Card : public ::testing::Test {
 protected:
  void TearDown() override { SimCard::Remove(name_); }
  std::unique_ptr<SimCard> Open() {
    std::string error;
    auto card = SimCard::Open(name_, &error);
    EXPECT_TRUE(card) << error;
    return card;
  }
  std::string name_ = CardName("unit-card");
};

TEST_F(Card, TwoMappingsSeeOneCardWritesLoggedInOrderWithTheirTimes) {
  auto a = Open(), b = Open();
  a->Write(0x2C0, 0x08);
  plat::Sleep(5);
  b->Write(0x2C1, 0x00);
  a->Write(0x2C0, 0x07);
  auto writes = b->Writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].us, 0u);
  EXPECT_EQ(writes[0].port, 0x2C0u);
  EXPECT_EQ(writes[0].value, 0x08);
  EXPECT_GE(writes[1].us, 5000u);
  EXPECT_EQ(writes[1].port, 0x2C1u);
  EXPECT_GE(writes[2].us, writes[1].us);
  EXPECT_EQ(b->UnloggedWrites(), 0u);

  EXPECT_EQ(a->Read(0x2C3), 0x00);  // inputs read 0 until set
  b->SetInput(0x2C3, 0x5A);
  EXPECT_EQ(a->Read(0x2C3), 0x5A);
  auto ports = a->PortsInUse();
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_TRUE(ports[0].written);
  EXPECT_EQ(ports[0].last, 0x07);
  EXPECT_EQ(ports[2].port, 0x2C3u);
  EXPECT_FALSE(ports[2].written);
  EXPECT_EQ(ports[2].input, 0x5A);
}

TEST_F(Card, ARemovedCardComesBackIdle) {
  Open()->Write(0x300, 1);
  SimCard::Remove(name_);
  auto card = Open();
  EXPECT_TRUE(card->Writes().empty());
  EXPECT_TRUE(card->PortsInUse().empty());
}

// The library's backend is chosen once per process: this program uses one simulated card.
class Library : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("QR_PORTIO", ("sim:" + Name()).c_str(), 1); }
  static void TearDownTestSuite() { SimCard::Remove(Name()); }
  static std::string Name() { return CardName("unit-lib"); }
  static std::vector<LoggedWrite> Writes() {
    std::string error;
    return SimCard::Open(Name(), &error)->Writes();
  }
  char reason_[kPortioReasonSize] = "?";
};

TEST_F(Library, AGrantedRangeIsRefusedToAnyOtherHandleUntilReleased) {
  int a = 7, b = 7;
  ASSERT_TRUE(RequestIO(0x2C0, 4, a, reason_)) << reason_;
  EXPECT_STREQ(reason_, "");
  EXPECT_FALSE(RequestIO(0x2C2, 4, b, reason_));
  EXPECT_EQ(b, -1);
  EXPECT_EQ(std::string(reason_), "port 0x2c2 is already granted to process " + std::to_string(getpid()));
  ASSERT_TRUE(RequestIO(0x2C4, 4, b, reason_)) << reason_;  // the neighbour is free
  EXPECT_NE(a, b);

  OutPortB(a, 3, 0x42);
  OutPortB(a, 4, 0x43);  // beyond the range: nothing written
  OutPortB(b, 0, 0x44);
  auto writes = Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[writes.size() - 2].port, 0x2C3u);
  EXPECT_EQ(writes.back().port, 0x2C4u);
  EXPECT_EQ(writes.back().value, 0x44);
  EXPECT_EQ(InPortB(a, 4), 0xFF);

  ReleaseIO(a);
  OutPortB(a, 0, 0x99);  // a released handle writes nothing
  EXPECT_EQ(Writes().back().value, 0x44);
  int c = -1;
  ASSERT_TRUE(RequestIO(0x2C2, 2, c, reason_)) << reason_;
  ReleaseIO(c);
  ReleaseIO(b);
}

TEST_F(Library, RemovingTheCardLeavesGrantedPortsGranted) {
  int a = -1, b = -1;
  ASSERT_TRUE(RequestIO(0x200, 2, a, reason_)) << reason_;
  SimCard::Remove(Name());
  EXPECT_FALSE(RequestIO(0x201, 1, b, reason_));
  ReleaseIO(a);
  ASSERT_TRUE(RequestIO(0x201, 1, b, reason_)) << reason_;
  ReleaseIO(b);
}

TEST_F(Library, RangesOutsideTheCardAreRefusedWithTheReason) {
  int h = 0;
  EXPECT_FALSE(RequestIO(0xFFE, 4, h, reason_));
  EXPECT_STREQ(reason_, "ports 0xffe to 0x1001: the simulated card has ports 0x000 to 0xfff only");
  EXPECT_FALSE(RequestIO(0x300, 0, h, reason_));
  EXPECT_STREQ(reason_, "no port asked for");
  EXPECT_FALSE(RequestIO(0xFFFFFFFF, 4, h, reason_));
  EXPECT_EQ(h, -1);
  EXPECT_EQ(InPortB(-1, 0), 0xFF);
  ReleaseIO(12345);
}

}  // namespace
}  // namespace portio
