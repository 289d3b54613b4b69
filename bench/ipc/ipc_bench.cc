// Cross-process round trip of a thread message (post, then the partner's GetMessage and its
// post back) beside the same ping-pong over an AF_UNIX datagram socket pair, the kernel's
// cheapest message path between two processes. Both run in alternating blocks with the same
// CPU placement (both processes on one CPU, then on two), so that the machine's load and the
// scheduler's placement weigh on them alike. Prints median and p99 of each.
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/stats.h"
#include "platform/thread_queue.h"

namespace {

constexpr int kBlocks = 20;
constexpr int kBlockRounds = 2500;
constexpr uint32_t kPing = 1026;

void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The same three fields a thread message carries.
struct Datagram {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

class DatagramPair {
 public:
  explicit DatagramPair(int echoCpu) {
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, sv_) != 0) std::exit(1);
    echo_ = fork();
    if (echo_ == 0) {
      PinTo(echoCpu);
      close(sv_[0]);
      Datagram d{};
      while (recv(sv_[1], &d, sizeof d, 0) == sizeof d && d.message != 0) send(sv_[1], &d, sizeof d, 0);
      _exit(0);
    }
    close(sv_[1]);
  }
  ~DatagramPair() {
    Datagram stop{};
    send(sv_[0], &stop, sizeof stop, 0);
    waitpid(echo_, nullptr, 0);
    close(sv_[0]);
  }
  void RoundTrip(int i) {
    Datagram d{kPing, static_cast<uint64_t>(i), -i};
    send(sv_[0], &d, sizeof d, 0);
    recv(sv_[0], &d, sizeof d, 0);
  }

 private:
  int sv_[2];
  pid_t echo_;
};

class QueuePair {
 public:
  explicit QueuePair(int echoCpu) {
    if (!plat::EnsureMessageQueue()) std::exit(1);
    plat::ThreadId self = plat::GetCurrentThreadId();
    int ids[2];
    if (pipe(ids) != 0) std::exit(1);
    echo_ = fork();
    if (echo_ == 0) {
      PinTo(echoCpu);
      plat::EnsureMessageQueue();
      plat::ThreadId mine = plat::GetCurrentThreadId();
      if (write(ids[1], &mine, sizeof mine) != sizeof mine) _exit(1);
      plat::Msg m{};
      while (plat::GetMessage(&m) > 0) plat::PostThreadMessage(self, m.message, m.wParam, m.lParam);
      std::exit(0);  // not _exit: the thread's queue is removed on the way out
    }
    if (read(ids[0], &partner_, sizeof partner_) != sizeof partner_) std::exit(1);
    close(ids[0]);
    close(ids[1]);
  }
  ~QueuePair() {
    plat::CloseMessageQueue(partner_);
    waitpid(echo_, nullptr, 0);
  }
  void RoundTrip(int i) {
    plat::Msg m{};
    plat::PostThreadMessage(partner_, kPing, static_cast<uint64_t>(i), -i);
    plat::GetMessage(&m);
  }

 private:
  plat::ThreadId partner_ = 0;
  pid_t echo_;
};

template <class Pair>
void TimeBlock(Pair& pair, std::vector<uint64_t>& ns) {
  for (int i = 0; i < kBlockRounds; ++i) {
    uint64_t t0 = NowNs();
    pair.RoundTrip(i);
    ns.push_back(NowNs() - t0);
  }
}

void Print(const char* what, const std::vector<uint64_t>& ns, double* median) {
  *median = double(bench::Median(ns)) / 1000.0;
  std::printf("  %-28s median %7.2f   p99 %7.2f\n", what, *median,
              double(bench::Percentile(ns, 0.99)) / 1000.0);
}

void Compare(const char* placement, int mainCpu, int echoCpu) {
  PinTo(mainCpu);
  std::vector<uint64_t> queueNs, dgramNs;
  {
    QueuePair queue(echoCpu);
    DatagramPair dgram(echoCpu);
    for (int i = 0; i < 500; ++i) queue.RoundTrip(i), dgram.RoundTrip(i);  // warm-up
    for (int b = 0; b < kBlocks; ++b) {
      TimeBlock(queue, queueNs);
      TimeBlock(dgram, dgramNs);
    }
  }
  double queueMedian = 0, dgramMedian = 0;
  std::printf("cross-process round trip, %s, %d rounds each (microseconds)\n", placement,
              kBlocks * kBlockRounds);
  Print("thread message post/get", queueNs, &queueMedian);
  Print("AF_UNIX datagram ping-pong", dgramNs, &dgramMedian);
  std::printf("  median ratio thread message / AF_UNIX: %.2f (goal: at most 1.3)\n",
              queueMedian / dgramMedian);
  std::fflush(stdout);  // before the next fork, or a child would print it again
}

// The first two CPUs this process may use (the same one twice on a single CPU).
void FirstTwoCpus(int* a, int* b) {
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c) {
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  }
  *a = cpus.at(0);
  *b = cpus.size() > 1 ? cpus[1] : cpus[0];
}

}  // namespace

int main() {
  // A private instance: the benchmark never meets a running system's queues.
  char runtime[] = "/tmp/qr-bench-XXXXXX";
  if (!mkdtemp(runtime)) return 1;
  setenv("QR_INSTANCE", ("bench-" + std::to_string(getpid())).c_str(), 1);
  setenv("QR_RUNTIME_DIR", runtime, 1);
  int a = 0, b = 0;
  FirstTwoCpus(&a, &b);
  Compare("both processes on one CPU", a, a);
  if (b != a) Compare("processes on two CPUs", a, b);
  unlink((std::string(runtime) + "/queues.lock").c_str());
  rmdir(runtime);
  return 0;
}
