#include "hw/gpib/gpib.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "hw/gpib/backends.h"

namespace gpib {
namespace detail {
namespace {

struct Status {
  int sta = 0;
  int err = 0;
  long cnt = 0;
};
thread_local Status tStatus;

}  // namespace

int ThreadStatusLibrary::ibsta() { return tStatus.sta; }
int ThreadStatusLibrary::iberr() { return tStatus.err; }
long ThreadStatusLibrary::ibcnt() { return tStatus.cnt; }

int ThreadStatusLibrary::Record(int sta, int err, long cnt) {
  tStatus = {sta, err, cnt};
  return sta;
}

void TellProblem(const std::string& text) {
  static std::mutex mu;
  static std::set<std::string> told;
  std::lock_guard lock(mu);
  if (told.insert(text).second) std::fprintf(stderr, "gpib: %s\n", text.c_str());
}

namespace {

// No board at all: QR_GPIB=none, or a setting that names nothing usable.
class NoBoardLibrary : public ThreadStatusLibrary {
 public:
  explicit NoBoardLibrary(std::string problem) : problem_(std::move(problem)) {}
  int ibfind(const char*) override {
    if (!problem_.empty()) TellProblem(problem_);
    Fail(EDVR);
    return -1;
  }
  int ibrsc(int, int) override { return Fail(EDVR); }
  int ibask(int, int, int*) override { return Fail(EDVR); }
  int ibonl(int, int) override { return Fail(EDVR); }
  int ibconfig(int, int, int) override { return Fail(EDVR); }
  int ibwait(int, int) override { return Fail(EDVR); }
  int ibeos(int, int) override { return Fail(EDVR); }
  int ibrd(int, void*, long) override { return Fail(EDVR); }
  int ibwrt(int, const void*, long) override { return Fail(EDVR); }

 private:
  std::string problem_;
};

}  // namespace
}  // namespace detail

long long TimeoutMicros(int code) {
  static constexpr long long kMicros[] = {
      0,          10,          30,           100,          300,          1000,
      3000,       10000,       30000,        100000,       300000,       1000000,
      3000000,    10000000,    30000000,     100000000,    300000000,    1000000000};
  if (code < 0 || code >= static_cast<int>(std::size(kMicros))) return -1;
  return kMicros[code];
}

Setting ParseSetting(std::string_view text) {
  if (text.empty()) return {Setting::LinuxGpib, "libgpib.so.0"};
  if (text == "none") return {Setting::None, ""};
  auto after = [&](std::string_view prefix) { return std::string(text.substr(prefix.size())); };
  if (text.starts_with("lib:") && text.size() > 4) return {Setting::LinuxGpib, after("lib:")};
  if (text.starts_with("sim:") && text.size() > 4) return {Setting::Simulated, after("sim:")};
  return {Setting::Invalid, std::string(text)};
}

std::unique_ptr<Library> MakeLibrary(const Setting& setting) {
  switch (setting.kind) {
    case Setting::LinuxGpib: return detail::MakeLinuxGpib(setting.path);
    case Setting::Simulated: return detail::MakeSimulated(setting.path);
    case Setting::None: return std::make_unique<detail::NoBoardLibrary>("");
    case Setting::Invalid: break;
  }
  return std::make_unique<detail::NoBoardLibrary>(
      "QR_GPIB=" + setting.path + " is none of lib:FILE, sim:SOCKET or none: no board");
}

Library& SystemLibrary() {
  static Library* library = [] {
    const char* text = std::getenv("QR_GPIB");
    return MakeLibrary(ParseSetting(text ? text : "")).release();  // used to the process's end
  }();
  return *library;
}

}  // namespace gpib
