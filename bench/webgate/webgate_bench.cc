// Requests per second of the data page through lighttpd + Webgate, beside the same server
// serving the same filled page as a static file (the floor a CGI page cannot beat).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/test_temp_dir.h"
#include "webgate/testing/web_site.h"

namespace {

constexpr int kClients = 4;
constexpr auto kRunTime = std::chrono::seconds(3);

void MakeVariables() {
  const char* numeric[] = {"Tcuve", "ConsCuve", "HumCuve", "ConsHum", "Pente", "ConsPente",
                           "TProduit", "Marche_Arret", "Numeroseg", "TpsTot_Restant"};
  float v = 1.5f;
  for (const char* name : numeric) {
    int i = CreateV(name, kTypeNumeric, false);
    SetV(i, &v, false, 0, 0);
    v += 7.25f;
  }
  SetV(CreateV("Nom_Essai", kTypeText, false), "Endurance 85/85", false, 0, 0);
  SetV(CreateV("Defaut", kTypeText, false), "", false, 0, 0);
}

struct Figures {
  double perSecond;
  long failures;
};

// kClients threads asking for target over and over (one connection a request) for kRunTime.
Figures Hammer(int port, const std::string& target) {
  std::atomic<long> done{0}, failed{0};
  auto until = std::chrono::steady_clock::now() + kRunTime;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      while (std::chrono::steady_clock::now() < until) {
        auto r = webgate_testing::HttpGet(port, target);
        (r && r->status == 200 ? done : failed)++;
      }
    });
  }
  for (std::thread& t : clients) t.join();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {done / secs, failed.load()};
}

}  // namespace

int main() {
  chanmgr_testing::PrivateInstance instance;
  if (!instance.Ready()) {
    std::puts("webgate_bench: chanmgrd did not start");
    return 1;
  }
  MakeVariables();
  plat::testing::TempDir dir;
  webgate_testing::WebSite site({.folder = dir / "site", .marker = "Pch200.id"});
  if (!site.Ready()) {
    std::printf("webgate_bench: no web site: %s\n", site.Diagnostics().c_str());
    return 1;
  }
  auto page = webgate_testing::HttpGet(site.Port(), "/data.qrl");
  if (!page || page->status != 200) {
    std::puts("webgate_bench: data.qrl failed");
    return 1;
  }
  std::ofstream(site.WebDir() + "/static.html", std::ios::binary) << page->body;

  Figures still = Hammer(site.Port(), "/static.html");
  Figures cgi = Hammer(site.Port(), "/data.qrl");
  std::printf("page of %zu bytes, %d clients, %lld s each, lighttpd on loopback\n",
              page->body.size(), kClients, static_cast<long long>(kRunTime.count()));
  std::printf("static file   %9.0f requests/s  (%ld failed)\n", still.perSecond, still.failures);
  std::printf("data.qrl      %9.0f requests/s  (%ld failed)\n", cgi.perSecond, cgi.failures);
  std::printf("ratio data.qrl / static: %.3f\n", cgi.perSecond / still.perSecond);
  return 0;
}
