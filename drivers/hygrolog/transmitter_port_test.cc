// The transmitter's port on pseudo-terminals, and its port rule.
#include "drivers/hygrolog/transmitter_port.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/testing/pty_line.h"

namespace hygrolog {
namespace {

using Texts = std::vector<std::string>;

TEST(TransmitterPorts, ParameterForms) {
  struct Case {
    const char* parameter;
    Texts texts;
    bool givenPort;
    bool probe;
  };
  const Texts scan48E = {"COM1:48,E,7,1", "COM2:48,E,7,1", "COM3:48,E,7,1", "COM4:48,E,7,1"};
  const Case cases[] = {
      {"", scan48E, false, true},
      {"COM3", {"COM3:48,E,7,1"}, true, false},
      {"com3:96,N,8,1", {"COM3:96,N,8,1"}, true, false},
      {"COM3:", {"COM3:48,E,7,1"}, true, false},
      {"COM3:baud=9600 parity=N data=8 stop=1", {"COM3:baud=9600 parity=N data=8 stop=1"}, true, false},
      {"96,N,8,1", {"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    drv::PortCandidates got = drv::CandidatePorts(c.parameter, kTransmitterPorts);
    EXPECT_EQ(got.texts, c.texts);
    EXPECT_EQ(got.givenPort, c.givenPort);
    EXPECT_EQ(got.probe, c.probe);
  }
}

class TransmitterPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    line_ = std::make_unique<plat::testing::MappedPtyLine>(std::initializer_list<int>{3, 12});
    ASSERT_TRUE(line_->Ok());
  }
  speed_t LineSpeed() {
    termios t{};
    EXPECT_TRUE(line_->LineSettings(&t));
    return cfgetospeed(&t);
  }
  static constexpr uint32_t kPatienceMs = 10000;
  std::unique_ptr<plat::testing::MappedPtyLine> line_;
};

TEST_F(TransmitterPortPty, ReportsTheOpenAndNeverResets) {
  TransmitterPort t;
  std::vector<bool> reports;
  auto report = [&](bool opened) { reports.push_back(opened); };
  EXPECT_FALSE(t.OpenPort("COM4:48,E,7,1", report));
  ASSERT_TRUE(t.OpenPort("COM3:48,E,7,1", report));
  EXPECT_EQ(reports, (std::vector<bool>{false, true}));
  t.Write("SEND\r");
  EXPECT_EQ(line_->ReadUntil("\r", kPatienceMs), "SEND\r");
  ASSERT_TRUE(line_->Write("RH= 45.3"));
  char buf[64];
  uint32_t n = 0;
  for (uint32_t start = plat::timeGetTime(); n == 0 && plat::timeGetTime() - start < kPatienceMs; usleep(2000))
    n = t.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "RH= 45.3");
  line_->Hangup();
  EXPECT_EQ(t.Read(buf, sizeof buf), 0u);
  EXPECT_TRUE(t.IsOpen());  // no reset of its own
}

// Opening again a port that is open (new settings) gives the port with the new settings.
TEST_F(TransmitterPortPty, OpeningAnOpenPortAgainTakesTheNewSettings) {
  TransmitterPort t;
  ASSERT_TRUE(t.OpenPort("COM12:48,E,7,1", nullptr));
  ASSERT_TRUE(t.OpenPort("COM12:96,N,8,1", nullptr));
  EXPECT_EQ(LineSpeed(), B9600);
  t.ClosePort();
}

}  // namespace
}  // namespace hygrolog
