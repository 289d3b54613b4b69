// Requests answered per second by Emul232 over a pseudo-terminal, one request at a time as a
// remote computer asks, beside the floor the 10 ms poll sets: a request is read at the first
// poll after it came and answered at the next one, so at best two polls a request. The floor is
// measured like with like: two 10 ms sleeps of this machine, alternated with the requests.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/stats.h"
#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/testing/pty_line.h"

namespace {

constexpr int kRequests = 50;
constexpr int kRepeats = 9;
const std::string kAnswer = "\x13\rTETA =23.5\r\x11\r";

template <typename F>
double PerSecond(int n, F one) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i)
    if (!one()) return 0;
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return n / d.count();
}

}  // namespace

int main() {
  chanmgr_testing::PrivateInstance instance;
  if (!instance.Ready())
    return std::fprintf(stderr, "emul232_bench: the variable manager did not start\n"), 1;
  float t = 23.46f;
  SetV(CreateV("Tcuve", kTypeNumeric, false), &t, true, 0, 0);
  plat::testing::MappedPtyLine line({1});
  plat::Process driver = plat::StartProcess("\"" QR_BIN_DIR "/Emul232\"");
  if (line.ReadUntil("\x11\r", 20000) != "\x11\r")
    return std::fprintf(stderr, "emul232_bench: no start mark\n"), 1;

  auto request = [&] { return line.Write("?T\r") && line.ReadUntil(kAnswer, 5000) == kAnswer; };
  auto twoPolls = [] {
    plat::Sleep(10);
    plat::Sleep(10);
    return true;
  };
  std::vector<double> answered, floor;
  for (int rep = 0; rep < kRepeats; ++rep) {
    answered.push_back(PerSecond(kRequests, request));
    floor.push_back(PerSecond(kRequests, twoPolls));
  }
  driver.Kill();
  if (*std::min_element(answered.begin(), answered.end()) == 0)
    return std::fprintf(stderr, "emul232_bench: a request went unanswered\n"), 1;
  auto [aMin, aMax] = std::minmax_element(answered.begin(), answered.end());
  auto [fMin, fMax] = std::minmax_element(floor.begin(), floor.end());
  std::printf("Emul232 over a pseudo-terminal, ?T one at a time: %6.1f requests/s (spread %.1f-%.1f)\n",
              bench::Median(answered), *aMin, *aMax);
  std::printf(
      "floor of the 10 ms poll (two polls a request):   %6.1f requests/s (spread %.1f-%.1f; 50.0 in "
      "theory)\n",
      bench::Median(floor), *fMin, *fMax);
  std::printf("ratio: %.2f of the floor\n", bench::Median(answered) / bench::Median(floor));
  return 0;
}
