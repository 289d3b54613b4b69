// The round trip through the line driver: a text written into Tx232, the instrument on a
// pseudo-terminal answers, the change message of Rx232 arrives; beside the same exchange written
// and read straight on a pseudo-terminal by this process. Blocks of both kinds alternate, so that
// drift hits both alike. The driver's line thread passes every 5 ms, which sets its floor.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/stats.h"
#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/testing/temp_dir.h"
#include "platform/thread_queue.h"
#include "sim/line/line_sim.h"

namespace {

constexpr int kExchanges = 1000;
constexpr int kBlock = 100;
constexpr uint32_t kPatienceMs = 5000;

using Clock = std::chrono::steady_clock;

using bench::Percentile;

void Print(const char* what, const std::vector<double>& us) {
  std::printf("%-34s median %8.0f us   p10 %8.0f   p90 %8.0f   (%zu exchanges)\n", what, Percentile(us, 0.5),
              Percentile(us, 0.1), Percentile(us, 0.9), us.size());
}

// One exchange through the driver; microseconds, or a negative value when no answer came.
double ThroughDriver(int tx, int rx) {
  auto start = Clock::now();
  SetV(tx, "Q", true, 0, 0);
  plat::Msg m{};
  for (;;) {
    if (plat::GetMessageTimeout(&m, kPatienceMs) != static_cast<int>(kMsgChange)) return -1;
    if (m.wParam == static_cast<uint64_t>(rx)) break;
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The same exchange on a port of this process: the request written, the reply read back.
double Straight(plat::SerialPort& port) {
  auto start = Clock::now();
  uint32_t done = 0;
  if (!port.WriteFile("Q\r\n", 3, &done)) return -1;
  std::string got;
  uint32_t begun = plat::timeGetTime();
  while (got.find('\n') == std::string::npos) {
    char buf[64];
    uint32_t n = 0;
    if (!port.ReadFile(buf, sizeof buf, &n)) return -1;
    got.append(buf, n);
    if (n == 0) {
      if (plat::timeGetTime() - begun > kPatienceMs) return -1;
      plat::Sleep(0);
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main() {
  plat::testing::TempDir dir;
  for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
  setenv("QR_PORTMAP", (dir / "ports.ini").c_str(), 1);
  setenv("QR_COM1", (dir / "com1").c_str(), 1);
  setenv("QR_COM2", (dir / "com2").c_str(), 1);
  chanmgr_testing::PrivateInstance instance;
  if (!instance.Ready()) return std::fprintf(stderr, "raw232_bench: the variable manager did not start\n"), 1;

  sim::LineSimOptions answers;
  answers.table = {{"Q", "R"}};
  sim::LineSim behindDriver(sim::PtyEnd(dir / "com1"), answers);
  sim::LineSim behindPort(sim::PtyEnd(dir / "com2"), answers);
  std::filesystem::create_directories(GetPath(7));
  std::ofstream(std::string(GetPath(7)) + "QR_raw232.inf") << "[Config]\nMode=COM1:9600,N,8,1\nMessage=0,0\n";
  plat::Process driver = plat::StartProcess("\"" QR_BIN_DIR "/Raw232\"");
  int tx = -1, rx = -1;
  for (uint32_t start = plat::timeGetTime(); (tx < 0 || rx < 0) && plat::timeGetTime() - start < 20000;
       plat::Sleep(10)) {
    tx = SearchV("Tx232");
    rx = SearchV("Rx232");
  }
  plat::EnsureMessageQueue();
  if (tx < 0 || rx < 0 || !SetVNotify(rx, true, nullptr)) {
    driver.Kill();
    return std::fprintf(stderr, "raw232_bench: Raw232 did not start\n"), 1;
  }
  plat::SerialPort port = plat::SerialPort::Open("COM2");
  plat::Dcb dcb;
  plat::CommTimeouts atOnce;
  atOnce.readIntervalTimeout = plat::MAXDWORD;
  if (!port.Valid() || !port.GetCommState(&dcb) || !plat::BuildCommDCB("9600,N,8,1", &dcb) ||
      !port.SetCommState(dcb) || !port.SetCommTimeouts(atOnce)) {
    driver.Kill();
    return std::fprintf(stderr, "raw232_bench: the straight line did not open\n"), 1;
  }
  ThroughDriver(tx, rx);  // the first exchange opens the way
  Straight(port);

  std::vector<double> viaDriver, straight;
  for (int done = 0; done < kExchanges; done += kBlock) {
    for (int i = 0; i < kBlock; ++i)
      if (double us = ThroughDriver(tx, rx); us >= 0) viaDriver.push_back(us);
    for (int i = 0; i < kBlock; ++i)
      if (double us = Straight(port); us >= 0) straight.push_back(us);
  }
  driver.Kill();
  if (viaDriver.empty() || straight.empty()) return std::fprintf(stderr, "raw232_bench: no answers\n"), 1;
  Print("Tx232 -> instrument -> Rx232:", viaDriver);
  Print("the same straight on the pty:", straight);
  // A text written just after a pass goes out at the next one, the reply is received at the one
  // after, and the empty pass after that ends the message: three passes of 5 ms.
  std::printf("ratio of the medians: %.1f (floor of the driver: three 5 ms passes, about 15000 us)\n",
              Percentile(viaDriver, 0.5) / Percentile(straight, 0.5));
  return 0;
}
