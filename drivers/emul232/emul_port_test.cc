#include "drivers/emul232/emul_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/serial_port.h"
#include "platform/testing/pty_line.h"
#include "platform/testing/wait.h"

namespace emul232 {
namespace {

TEST(EmulPort, FirstPortThatOpensWithDefaultSettingsAndBoundedWrites) {
  plat::testing::MappedPtyLine line({3});
  EmulPort port;
  EXPECT_EQ(port.OpenFirst(""), "COM3:96,N,8,1");
  plat::CommTimeouts t = port.Timeouts();
  EXPECT_EQ(t.readIntervalTimeout, plat::MAXDWORD);
  EXPECT_EQ(t.writeTotalTimeoutConstant, EmulPort::kWriteSlackMs);
  EXPECT_EQ(t.writeTotalTimeoutMultiplier, 4u) << "twice the 1.1 ms a byte takes at 9600 baud, rounded up";
  port.Reset();
  EXPECT_EQ(port.Timeouts().writeTotalTimeoutConstant, EmulPort::kWriteSlackMs) << "a reset keeps the bound";
}

TEST(EmulPort, NoPortOpens) {
  plat::testing::MappedPtyLine line({});
  EmulPort port;
  EXPECT_EQ(port.OpenFirst("19,N,8,1"), "");
}

TEST(EmulPort, ReadsWritesAndComesBackAfterTheLineWentAway) {
  plat::testing::MappedPtyLine line({1});
  EmulPort port;
  ASSERT_EQ(port.OpenFirst("19,N,8,1"), "COM1:19,N,8,1");
  port.Write("\x11\r");
  EXPECT_EQ(line.ReadUntil("\x11\r", 5000), "\x11\r");
  ASSERT_TRUE(line.Write("?T\r"));
  char buffer[512];
  uint32_t got = 0;
  std::string in;
  plat::testing::WaitUntil([&] {
    if (port.Read(buffer, sizeof buffer, &got)) in.append(buffer, got);
    return in.size() >= 3;
  });
  EXPECT_EQ(in, "?T\r");

  line.Hangup();
  EXPECT_FALSE(port.Read(buffer, sizeof buffer, &got));
  port.Reset();  // the device is gone: it stays closed
  EXPECT_FALSE(port.Read(buffer, sizeof buffer, &got));
  ASSERT_TRUE(line.Restore());
  port.Reset();
  EXPECT_TRUE(port.Read(buffer, sizeof buffer, &got));
  port.Write("back");
  EXPECT_EQ(line.ReadUntil("back", 5000), "back");
}

TEST(EmulPort, WriteToAFarEndThatReadsNothingReturns) {
  plat::testing::MappedPtyLine line({2});
  {
    // Fill the line up to the brim from the port side, as a far end that stopped reading leaves it.
    plat::SerialPort filler = plat::SerialPort::Open("COM2");
    ASSERT_TRUE(filler.Valid());
    plat::CommTimeouts t;
    t.writeTotalTimeoutConstant = 300;
    ASSERT_TRUE(filler.SetCommTimeouts(t));
    std::string block(1 << 16, 'x');
    uint32_t done = 0;
    for (int i = 0; i < 64; ++i) {
      ASSERT_TRUE(filler.WriteFile(block.data(), static_cast<uint32_t>(block.size()), &done));
      if (done < block.size()) break;
    }
    ASSERT_LT(done, block.size()) << "the line never filled";
  }
  EmulPort port;
  ASSERT_EQ(port.OpenFirst(""), "COM2:96,N,8,1");
  auto write = std::async(std::launch::async, [&] { port.Write(std::string(299, 'a')); });
  EXPECT_EQ(write.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  line.ReadFor(200);  // the far end reads again
  port.Write("next");
  EXPECT_NE(line.ReadUntil("next", 5000).find("next"), std::string::npos);
}

}  // namespace
}  // namespace emul232
