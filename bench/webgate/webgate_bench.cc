// Web page figures on a table of the default 16 384 rows, lighttpd on loopback, in alternating
// rounds so that the machine's load weighs on every side alike:
//  - requests per second of data.qrl through Webgate, as a CGI and as FastCGI processes, beside
//    the same server running a static C "hello" CGI (the floor of a CGI run) and serving the
//    filled page as a static file (the floor of any page);
//  - the p99 of a driver's SetV, timed call by call in a thread of its own, while nothing is
//    asked and while each kind of page is asked: what a page load adds to a driver.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/stats.h"
#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/temp_dir.h"
#include "webgate/testing/web_site.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 4;
constexpr int kRounds = 4;
constexpr auto kRoundTime = std::chrono::milliseconds(1000);

void MakeVariables() {
  const char* numeric[] = {"Tcuve",     "ConsCuve", "HumCuve",      "ConsHum",   "Pente",
                           "ConsPente", "TProduit", "Marche_Arret", "Numeroseg", "TpsTot_Restant"};
  float v = 1.5f;
  for (const char* name : numeric) {
    int i = CreateV(name, kTypeNumeric, false);
    SetV(i, &v, false, 0, 0);
    v += 7.25f;
  }
  SetV(CreateV("Nom_Essai", kTypeText, false), "Endurance 85/85", false, 0, 0);
  SetV(CreateV("Defaut", kTypeText, false), "", false, 0, 0);
}

using bench::Percentile;

// One kind of load: the pages asked (none for the quiet rounds) and what was seen under it.
struct Side {
  const char* name;
  int port;  // 0: nothing asked
  std::string target;
  std::vector<double> rates;  // requests/s of each round
  long failures = 0;
  std::vector<double> setvUs;   // SetV calls timed during its rounds
  std::vector<double> plainUs;  // the same thread's unlocked 4-byte writes, timed alike
};

// kClients threads asking for the side's page over and over (one connection a request) for
// kRoundTime; requests per second.
double Hammer(Side& side) {
  std::atomic<long> done{0}, failed{0};
  auto start = Clock::now();
  auto until = start + kRoundTime;
  if (side.port == 0) {
    std::this_thread::sleep_until(until);
    return 0;
  }
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      while (Clock::now() < until) {
        auto r = webgate_testing::HttpGet(side.port, side.target);
        (r && r->status == 200 ? done : failed)++;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  side.failures += failed;
  return double(done) / std::chrono::duration<double>(Clock::now() - start).count();
}

// A driver's SetV every 100 us, each call timed, into the samples of the side being measured;
// between them the same thread times a plain 4-byte write: what the thread loses to the CPU
// being taken from it, which no table lock causes.
class Driver {
 public:
  Driver() : id_(CreateV("Bench_SetV", kTypeNumeric, false)), thread_([this] { Run(); }) {}
  ~Driver() {
    stop_ = true;
    thread_.join();
  }
  void MeasureInto(Side* side) { side_.store(side); }

 private:
  static double Us(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  void Run() {
    float v = 0;
    volatile float cell = 0;
    while (!stop_) {
      auto t0 = Clock::now();
      v += 1;
      SetV(id_, &v, true, 0, 0);
      double setv = Us(t0);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      t0 = Clock::now();
      cell = v;
      double plain = Us(t0);
      if (Side* s = side_.load()) s->setvUs.push_back(setv), s->plainUs.push_back(plain);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    (void)cell;
  }
  int id_;
  std::atomic<bool> stop_{false};
  std::atomic<Side*> side_{nullptr};
  std::thread thread_;
};

bool Serve(webgate_testing::WebSite& site, const char* what) {
  if (site.Ready()) return true;
  std::printf("webgate_bench: no web site for %s: %s\n", what, site.Diagnostics().c_str());
  return false;
}

void RateLine(const Side& s, const Side& floor, const char* goal) {
  std::vector<double> r;
  for (size_t i = 0; i < s.rates.size(); ++i) r.push_back(s.rates[i] / floor.rates[i]);
  std::printf(
      "  ratio %-32s %6.3f  (rounds %.3f..%.3f)  %s\n", (std::string(s.name) + " / " + floor.name).c_str(),
      Percentile(s.rates, 0.5) / Percentile(floor.rates, 0.5), Percentile(r, 0), Percentile(r, 1), goal);
}

}  // namespace

int main() {
  chanmgr_testing::PrivateInstance instance(chanmgr_testing::InstanceOptions{.maxVar = 16384});
  if (!instance.Ready()) {
    std::puts("webgate_bench: chanmgrd did not start");
    return 1;
  }
  MakeVariables();
  plat::testing::TempDir dir;
  webgate_testing::WebSite site({.folder = dir / "site", .marker = "Pch200.id"});
  webgate_testing::WebSite hello({.folder = dir / "hello", .marker = "Pch200.id", .webgate = HELLO_CGI});
  webgate_testing::WebSite fastcgi({.folder = dir / "fastcgi", .marker = "Pch200.id", .fastcgi = true});
  if (!Serve(site, "Webgate") || !Serve(hello, "the hello CGI") || !Serve(fastcgi, "Webgate's FastCGI")) return 1;
  auto page = webgate_testing::HttpGet(site.Port(), "/data.qrl");
  if (!page || page->status != 200) {
    std::puts("webgate_bench: data.qrl failed");
    return 1;
  }
  std::ofstream(site.WebDir() + "/static.html", std::ios::binary) << page->body;

  std::vector<Side> sides{{"quiet", 0, ""},
                          {"static file", site.Port(), "/static.html"},
                          {"hello CGI", hello.Port(), "/data.qrl"},
                          {"data.qrl CGI", site.Port(), "/data.qrl"},
                          {"data.qrl FastCGI", fastcgi.Port(), "/data.qrl"}};
  {
    Driver driver;
    for (int r = 0; r < kRounds; ++r) {
      for (Side& s : sides) {
        driver.MeasureInto(&s);
        s.rates.push_back(Hammer(s));
        driver.MeasureInto(nullptr);
      }
    }
  }
  std::printf("page of %zu bytes, table of 16384 rows, %d clients, %d alternating rounds of %lld ms\n",
              page->body.size(), kClients, kRounds, static_cast<long long>(kRoundTime.count()));
  for (size_t i = 1; i < sides.size(); ++i) {
    const Side& s = sides[i];
    std::printf("  %-16s %8.0f requests/s  (rounds %.0f..%.0f, %ld failed)\n", s.name,
                Percentile(s.rates, 0.5), Percentile(s.rates, 0), Percentile(s.rates, 1), s.failures);
  }
  RateLine(sides[3], sides[2], "(goal: at least 1/1.5 = 0.667)");
  RateLine(sides[3], sides[1], "");
  RateLine(sides[4], sides[1], "(goal: at least 0.5)");
  const Side& quiet = sides[0];
  std::printf("a driver's SetV every 100 us meanwhile, beside the same thread's plain write (us)\n");
  for (const Side& s : sides) {
    std::printf(
        "  %-16s SetV median %5.2f p99 %7.2f, added %7.2f%s | plain write p99 %7.2f, "
        "added %7.2f  (%zu calls)\n",
        s.name, Percentile(s.setvUs, 0.5), Percentile(s.setvUs, 0.99),
        Percentile(s.setvUs, 0.99) - Percentile(quiet.setvUs, 0.99),
        &s >= &sides[3] ? " (goal: at most 50)" : "", Percentile(s.plainUs, 0.99),
        Percentile(s.plainUs, 0.99) - Percentile(quiet.plainUs, 0.99), s.setvUs.size());
  }
  return 0;
}
