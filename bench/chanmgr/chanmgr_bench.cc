// The variable manager's costs beside their limits, measured in one run:
// - GetV and SetV of a float beside a 4-byte copy under the same (robust, process-shared) mutex;
// - SearchV hit and miss on the default table (16 384 rows) holding 16 320 names;
// - SetV with one sleeping subscriber beside a locked write plus one futex wake;
// - SetV -> 1026 received by a sleeping thread of another process, beside a raw AF_UNIX datagram
//   one-way, in alternating blocks so that load and placement weigh on both alike;
// - a redis-server as the peer, over TCP on loopback and over a Unix socket: PUBLISH -> a
//   sleeping subscriber one-way, alternated with SetV -> 1026 in each placement; SET round trip.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/common/stats.h"
#include "chanmgr/chanmgr.h"
#include "chanmgr/table.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/thread_queue.h"

extern char** environ;

namespace {

uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

std::vector<int> Cpus() {
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c) {
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  }
  if (cpus.size() == 1) cpus.push_back(cpus[0]);
  return cpus;
}

template <typename Fn>
double BlockNs(Fn& fn, int calls) {
  uint64_t t0 = NowNs();
  for (int i = 0; i < calls; ++i) fn(i);
  return double(NowNs() - t0) / calls;
}

// ns per call of fn, the median of blocks.
template <typename Fn>
double PerCall(Fn fn, int blocks = 15, int calls = 200000) {
  std::vector<double> per;
  for (int b = 0; b < blocks; ++b) per.push_back(BlockNs(fn, calls));
  return bench::Median(per);
}

// The same for two calls in alternating blocks, so that the machine's load weighs on both alike.
template <typename A, typename B>
void PerCallSideBySide(A a, B b, double* aNs, double* bNs, int blocks = 15, int calls = 200000) {
  std::vector<double> pa, pb;
  for (int i = 0; i < blocks; ++i) {
    pa.push_back(BlockNs(a, calls));
    pb.push_back(BlockNs(b, calls));
  }
  *aNs = bench::Median(pa);
  *bNs = bench::Median(pb);
}

struct Stats {
  double median, p99;
};
Stats Summarize(const std::vector<uint64_t>& ns) {
  return {double(bench::Median(ns)) / 1000.0, double(bench::Percentile(ns, 0.99)) / 1000.0};
}

void Line(const char* what, double ns, const char* limitWhat, double limit, const char* goal) {
  std::printf("  %-26s %8.1f ns   %-32s %8.1f ns   ratio %.2f  (%s)\n", what, ns, limitWhat, limit,
              ns / limit, goal);
}

void ValueCalls(int id) {
  chanmgr::Table* t = chanmgr::Current();
  plat::ProcessMutex* mutex = &t->header->mutex;
  char* cell = t->rows[id].value;
  volatile float sink = 0;
  auto getv = [&](int) {
    float f;
    GetV(id, &f, 0);
    sink = f;
  };
  auto lockedRead = [&](int) {
    float f;
    plat::LockProcessMutex(mutex);
    std::memcpy(&f, cell, sizeof f);
    plat::UnlockProcessMutex(mutex);
    sink = f;
  };
  auto setv = [&](int i) {
    float f = float(i);
    SetV(id, &f, true, 0, 0);
  };
  auto lockedWrite = [&](int i) {
    float f = float(i);
    plat::LockProcessMutex(mutex);
    std::memcpy(cell, &f, sizeof f);
    plat::UnlockProcessMutex(mutex);
  };
  double g, lr, s, lw;
  PerCallSideBySide(getv, lockedRead, &g, &lr);
  PerCallSideBySide(setv, lockedWrite, &s, &lw);
  std::printf("values (float, no subscriber), median of 15 alternating blocks of 200 000 calls\n");
  Line("GetV", g, "limit: locked 4-byte read", lr, "goal: within 2x");
  Line("SetV", s, "limit: locked 4-byte write", lw, "goal: within 2x");
  (void)sink;
}

void SearchCalls() {
  constexpr int kNames = 16320;  // 170 equipment x 96: the default table with room for the rest
  std::vector<std::string> hits, misses;
  for (int i = 0; i < kNames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Equip%03d.Var_%02d", i / 96, i % 96);
    if (CreateManagedV(name, kTypeNumeric) < 0) {
      std::printf("  could not create %s\n", name);
      return;
    }
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(toupper(c));
    hits.push_back(upper);  // found without case
    misses.push_back(std::string(name) + "x");
  }
  std::mt19937 rng(7);
  std::shuffle(hits.begin(), hits.end(), rng);
  std::shuffle(misses.begin(), misses.end(), rng);
  volatile int sink = 0;
  double hit = PerCall([&](int i) { sink = SearchV(hits[i & (kNames - 1)].c_str()); });
  double miss = PerCall([&](int i) { sink = SearchV(misses[i & (kNames - 1)].c_str()); });
  std::printf("SearchV on a table of %d names (random order, other case), median of 15 blocks\n", kNames);
  std::printf("  %-26s %8.1f ns   (goal: under 150 ns)\n", "SearchV hit", hit);
  std::printf("  %-26s %8.1f ns   (goal: under 150 ns)\n", "SearchV miss", miss);
  (void)sink;
}

// How long a receiver is given to go back to sleep before the next send.
constexpr uint64_t kSettleNs = 300000;

// Shared between the timing process and its receiver.
struct OneWay {
  std::atomic<uint64_t> sentNs;
  std::atomic<uint64_t> gotNs;
  std::atomic<uint32_t> tid;
  std::atomic<int> ready;  // subscribers in place
};

OneWay* SharedOneWay() {
  void* p = mmap(nullptr, sizeof(OneWay), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return new (p) OneWay{};
}

// One-way times of `rounds` sends: send(i) at sentNs, the receiver stamps gotNs.
template <typename Send>
void OneWayBlock(OneWay* ow, Send send, int rounds, std::vector<uint64_t>& out) {
  for (int i = 0; i < rounds; ++i) {
    ow->gotNs.store(0);
    uint64_t t0 = NowNs();
    ow->sentNs.store(t0);
    send(i);
    uint64_t got;
    while ((got = ow->gotNs.load()) == 0) sched_yield();
    out.push_back(got - t0);
    // The next send finds the receiver asleep again, as a driver's change usually does.
    for (uint64_t until = NowNs() + kSettleNs; NowNs() < until;) sched_yield();
  }
}

long Futex(std::atomic<uint32_t>* word, int op, uint32_t val) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, val, nullptr, nullptr, 0);
}

// SetV of a variable whose one subscriber sleeps in another process, beside its floor: the same
// locked 4-byte write plus the one futex wake a sleeping waiter needs. Each call is timed alone,
// after the receiver has gone back to sleep; the wake-up happens after the table lock is let go.
void SubscribedSetV(int id, int mainCpu, int receiverCpu) {
  OneWay* ow = SharedOneWay();
  auto* word = new (mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS, -1, 0)) std::atomic<uint32_t>{0};
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    PinTo(receiverCpu);
    pid_t floor = fork();
    if (floor == 0) {
      for (uint32_t seen = word->load();; seen = word->load()) {
        Futex(word, FUTEX_WAIT, seen);
        if (word->load() != seen) ow->gotNs.store(NowNs());
      }
    }
    plat::EnsureMessageQueue();
    SetVNotify(id, true, nullptr);
    ow->tid.store(plat::GetCurrentThreadId());
    plat::Msg m;
    while (plat::GetMessage(&m) > 0) {
      if (m.message == kMsgChange) ow->gotNs.store(NowNs());
    }
    kill(floor, SIGKILL);
    waitpid(floor, nullptr, 0);
    std::exit(0);
  }
  PinTo(mainCpu);
  while (ow->tid.load() == 0) sched_yield();
  chanmgr::Table* t = chanmgr::Current();
  plat::ProcessMutex* mutex = &t->header->mutex;
  char* cell = t->rows[id].value;
  auto timed = [&](auto call, std::vector<uint64_t>& out) {
    for (uint64_t until = NowNs() + kSettleNs; NowNs() < until;) sched_yield();
    ow->gotNs.store(0);
    uint64_t t0 = NowNs();
    call();
    out.push_back(NowNs() - t0);
    while (ow->gotNs.load() == 0) sched_yield();
  };
  float v = 0;
  auto setv = [&] {
    v += 1;
    SetV(id, &v, true, 0, 0);
  };
  auto floorCall = [&] {
    v += 1;
    plat::LockProcessMutex(mutex);
    std::memcpy(cell, &v, sizeof v);
    plat::UnlockProcessMutex(mutex);
    word->fetch_add(1);
    Futex(word, FUTEX_WAKE, 1);
  };
  std::vector<uint64_t> a, f, warm;
  for (int i = 0; i < 200; ++i) timed(setv, warm), timed(floorCall, warm);
  for (int b = 0; b < 10; ++b) {
    for (int i = 0; i < 500; ++i) timed(setv, a);
    for (int i = 0; i < 500; ++i) timed(floorCall, f);
  }
  plat::CloseMessageQueue(ow->tid.load());
  waitpid(child, nullptr, 0);
  Stats sa = Summarize(a), sf = Summarize(f);
  std::printf("SetV with one subscriber asleep in another process, 5 000 calls each, alternating (us)\n");
  std::printf("  %-34s median %7.2f   p99 %7.2f\n", "SetV", sa.median, sa.p99);
  std::printf("  %-34s median %7.2f   p99 %7.2f\n", "floor: locked write + futex wake", sf.median, sf.p99);
  std::printf("  median ratio %.2f (goal: at most 1.5)\n", sa.median / sf.median);
}

// ---- redis: the peer, over TCP on loopback and over a Unix socket ----

struct Redis {
  pid_t server = 0;
  int port = 0;
  std::string socketPath;
};

int ConnectTcp(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

int ConnectUnix(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int Connect(const Redis& r, bool unixSocket) {
  return unixSocket ? ConnectUnix(r.socketPath) : ConnectTcp(r.port);
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A RESP command of bulk strings.
std::string Resp(const std::vector<std::string>& words) {
  std::string out = "*" + std::to_string(words.size()) + "\r\n";
  for (const std::string& w : words) out += "$" + std::to_string(w.size()) + "\r\n" + w + "\r\n";
  return out;
}

// Reads until the reply holds `needle` (enough for the short replies used here).
bool ReadUntil(int fd, const char* needle, std::string& buf) {
  char chunk[512];
  while (buf.find(needle) == std::string::npos) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buf.append(chunk, n);
  }
  buf.clear();
  return true;
}

// A redis-server listening on a free loopback port and on a Unix socket; server 0 when it did
// not start (not installed).
Redis StartRedis(const std::string& folder) {
  Redis r;
  r.port = FreePort();
  r.socketPath = folder + "/redis.sock";
  std::string p = std::to_string(r.port);
  const char* argv[] = {"redis-server",
                        "--port",
                        p.c_str(),
                        "--bind",
                        "127.0.0.1",
                        "--unixsocket",
                        r.socketPath.c_str(),
                        "--unixsocketperm",
                        "700",
                        "--save",
                        "",
                        "--appendonly",
                        "no",
                        "--daemonize",
                        "no",
                        "--loglevel",
                        "warning",
                        nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  std::fflush(stdout);
  int spawned = posix_spawnp(&r.server, "redis-server", &quiet, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::printf("redis-server: not started (not installed?)\n");
    return Redis{};
  }
  for (int i = 0; i < 200; ++i) {
    int t = ConnectTcp(r.port), u = ConnectUnix(r.socketPath);
    if (t >= 0) close(t);
    if (u >= 0) close(u);
    if (t >= 0 && u >= 0) return r;
    usleep(10000);
  }
  std::printf("redis-server: no connection on port %d and %s\n", r.port, r.socketPath.c_str());
  kill(r.server, SIGKILL);
  waitpid(r.server, nullptr, 0);
  return Redis{};
}

void StopRedis(const Redis& r) {
  if (r.server == 0) return;
  kill(r.server, SIGTERM);
  waitpid(r.server, nullptr, 0);
}

void RedisRoundTrips(const Redis& r) {
  std::printf("peer: redis-server SET round trip, 20 000 each, alternating blocks (us)\n");
  int fds[2] = {Connect(r, false), Connect(r, true)};
  std::vector<uint64_t> ns[2];
  std::string buf;
  for (int b = 0; b < 21; ++b) {
    for (int k = 0; k < 2; ++k) {
      for (int i = 0; i < 1000; ++i) {
        std::string cmd = Resp({"SET", "Temper_V", std::to_string(i)});
        uint64_t t0 = NowNs();
        if (write(fds[k], cmd.data(), cmd.size()) < 0 || !ReadUntil(fds[k], "+OK\r\n", buf)) break;
        if (b > 0) ns[k].push_back(NowNs() - t0);  // the first block warms up
      }
    }
  }
  for (int k = 0; k < 2; ++k) {
    close(fds[k]);
    Stats s = Summarize(ns[k]);
    std::printf("  %-34s median %7.2f   p99 %7.2f\n", k ? "SET over a Unix socket" : "SET over TCP", s.median,
                s.p99);
  }
}

// A subscriber of "chan" that stamps every message it reads; `ready` counts it in.
void RunSubscriber(const Redis& r, bool unixSocket, OneWay* ow) {
  int s = Connect(r, unixSocket);
  std::string cmd = Resp({"SUBSCRIBE", unixSocket ? "unix" : "tcp"});
  std::string b;
  if (s < 0 || write(s, cmd.data(), cmd.size()) < 0 || !ReadUntil(s, ":1\r\n", b)) _exit(1);
  ow->ready.fetch_add(1);
  char chunk[512];
  while (read(s, chunk, sizeof chunk) > 0) ow->gotNs.store(NowNs());
  _exit(0);
}

void PinRedis(const Redis& r, int mainCpu, int receiverCpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(mainCpu, &set);
  CPU_SET(receiverCpu, &set);
  sched_setaffinity(r.server, sizeof set, &set);
}

// One way of delivering a change, its samples and the median of each of its blocks.
struct Path {
  const char* name;
  std::function<void(int)> send;
  std::vector<uint64_t> all;
  std::vector<double> blockMedians;
};

// "ratio a/b median x (blocks min..max)": the spread is that of the block pairs' ratios.
void RatioLine(const char* what, const Path& a, const Path& b, const char* goal) {
  std::vector<double> r;
  for (size_t i = 0; i < a.blockMedians.size(); ++i) r.push_back(a.blockMedians[i] / b.blockMedians[i]);
  std::sort(r.begin(), r.end());
  Stats sa = Summarize(a.all), sb = Summarize(b.all);
  std::printf("  ratio %-40s %5.2f  (blocks %.2f..%.2f)  %s\n", what, sa.median / sb.median, r.front(),
              r.back(), goal);
}

// SetV -> 1026, a raw datagram and redis PUBLISH over TCP and over a Unix socket, each to a
// sleeping receiver of another process, in alternating blocks (A B C D A B C D ...).
void NotifyCalls(int id, int mainCpu, int receiverCpu, const char* placement, const Redis& redis) {
  OneWay* ow = SharedOneWay();
  bool withRedis = redis.server != 0;
  if (withRedis) PinRedis(redis, mainCpu, receiverCpu);
  int sv[2];
  socketpair(AF_UNIX, SOCK_DGRAM, 0, sv);
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    PinTo(receiverCpu);
    plat::EnsureMessageQueue();
    SetVNotify(id, true, nullptr);
    // Each other receiver blocks in a process of its own.
    std::vector<pid_t> others;
    if ((others.emplace_back(fork())) == 0) {
      char b[16];
      while (recv(sv[1], b, sizeof b, 0) > 0) ow->gotNs.store(NowNs());
      _exit(0);
    }
    for (bool unixSocket : {false, true}) {
      if (withRedis && (others.emplace_back(fork())) == 0) RunSubscriber(redis, unixSocket, ow);
    }
    while (ow->ready.load() < (withRedis ? 2 : 0)) sched_yield();
    ow->tid.store(plat::GetCurrentThreadId());
    plat::Msg m;
    while (plat::GetMessage(&m) > 0) {
      if (m.message == kMsgChange) ow->gotNs.store(NowNs());
    }
    for (pid_t p : others) kill(p, SIGKILL), waitpid(p, nullptr, 0);
    std::exit(0);
  }
  PinTo(mainCpu);
  while (ow->tid.load() == 0) sched_yield();
  int pubs[2] = {withRedis ? Connect(redis, false) : -1, withRedis ? Connect(redis, true) : -1};
  std::string buf;
  auto publisher = [&](int k) {
    return [&, k](int i) {
      std::string cmd = Resp({"PUBLISH", k ? "unix" : "tcp", std::to_string(i)});
      if (write(pubs[k], cmd.data(), cmd.size()) < 0) return;
      ReadUntil(pubs[k], ":1\r\n", buf);  // the publisher's reply: one receiver
    };
  };
  std::vector<Path> paths;
  paths.push_back({"SetV -> 1026 received", [&](int i) { DSetVF(id, float(i)); }, {}, {}});
  paths.push_back({"floor: AF_UNIX datagram one-way", [&](int i) { send(sv[0], &i, sizeof i, 0); }, {}, {}});
  if (withRedis) {
    paths.push_back({"redis PUBLISH over TCP", publisher(0), {}, {}});
    paths.push_back({"redis PUBLISH over a Unix socket", publisher(1), {}, {}});
  }
  constexpr int kBlocks = 16, kPerBlock = 500;
  std::vector<uint64_t> warm;
  for (Path& p : paths) OneWayBlock(ow, p.send, 200, warm);
  for (int b = 0; b < kBlocks; ++b) {
    for (Path& p : paths) {
      std::vector<uint64_t> block;
      OneWayBlock(ow, p.send, kPerBlock, block);
      p.blockMedians.push_back(Summarize(block).median);
      p.all.insert(p.all.end(), block.begin(), block.end());
    }
  }
  plat::CloseMessageQueue(ow->tid.load());
  close(sv[0]);
  for (int fd : pubs)
    if (fd >= 0) close(fd);
  waitpid(child, nullptr, 0);
  std::printf(
      "one-way to a sleeping receiver of another process, %s,\n"
      "%d alternating blocks of %d each (us)\n",
      placement, kBlocks, kPerBlock);
  for (const Path& p : paths) {
    Stats s = Summarize(p.all);
    std::printf("  %-34s median %7.2f   p99 %7.2f\n", p.name, s.median, s.p99);
  }
  RatioLine("SetV / datagram", paths[0], paths[1], "(goal: at most 1.3)");
  if (withRedis) {
    RatioLine("redis over TCP / SetV", paths[2], paths[0], "(goal: at least 2)");
    RatioLine("redis over a Unix socket / SetV", paths[3], paths[0], "(goal: at least 2)");
  }
}

}  // namespace

int main() {
  chanmgr_testing::PrivateInstance instance(chanmgr_testing::InstanceOptions{
      .maxVar = 16384, .period500 = 1000, .period501 = 1000, .period100 = 1000, .sweepPeriod = 1000});
  if (!instance.Ready()) {
    std::printf("chanmgrd did not start\n");
    return 1;
  }
  std::vector<int> cpus = Cpus();
  PinTo(cpus[0]);
  int id = CreateV("Temper_V", kTypeNumeric, false);
  ValueCalls(id);
  SearchCalls();
  // The receiving queue spins briefly before it sleeps: on a CPU of its own it often catches the
  // message spinning; on a shared CPU it always sleeps, as the datagram's receiver does.
  if (cpus[1] != cpus[0]) SubscribedSetV(id, cpus[0], cpus[1]);
  char folder[] = "/tmp/chanmgr_bench.XXXXXX";
  Redis redis = mkdtemp(folder) ? StartRedis(folder) : Redis{};
  // Redis's server is a third process: on one CPU with both ends, else free on both CPUs.
  NotifyCalls(id, cpus[0], cpus[0], "all on one CPU", redis);
  if (cpus[1] != cpus[0]) NotifyCalls(id, cpus[0], cpus[1], "sender and receiver on two CPUs", redis);
  if (redis.server != 0) RedisRoundTrips(redis);
  StopRedis(redis);
  unlink((std::string(folder) + "/redis.sock").c_str());
  rmdir(folder);
  return 0;
}
