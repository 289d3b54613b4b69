// A scripted GPIB library for the driver's tests: every call is written down ("ibconfig 1 11"),
// ibwait answers the next status of a script, ibrd the next message of another.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "hw/gpib/gpib.h"

namespace gpibdrv::testing {

class FakeLibrary : public gpib::Library {
 public:
  struct Message {
    std::string bytes;
    int sta;  // the status ibrd leaves
  };
  std::vector<std::string> calls;
  std::deque<int> waits;  // ibwait's statuses, then 0
  std::deque<Message> messages;
  int pad = 5;

  int ibfind(const char* name) override { return Log("ibfind " + std::string(name), 0), 0; }
  int ibrsc(int, int v) override { return Log("ibrsc " + std::to_string(v), 0); }
  int ibask(int, int option, int* value) override {
    *value = pad;
    return Log("ibask " + std::to_string(option), 0);
  }
  int ibonl(int, int v) override { return Log("ibonl " + std::to_string(v), 0); }
  int ibconfig(int, int option, int value) override {
    return Log("ibconfig " + std::to_string(option) + " " + std::to_string(value), 0);
  }
  int ibwait(int, int mask) override {
    int sta = waits.empty() ? 0 : waits.front();
    if (!waits.empty()) waits.pop_front();
    return Log("ibwait " + std::to_string(mask), sta);
  }
  int ibeos(int, int v) override { return Log("ibeos " + std::to_string(v), 0); }
  int ibrd(int, void* buffer, long count) override {
    Message m = messages.empty() ? Message{"", gpib::ERR | gpib::TIMO} : messages.front();
    if (!messages.empty()) messages.pop_front();
    size_t n = std::min(m.bytes.size(), static_cast<size_t>(count));
    m.bytes.copy(static_cast<char*>(buffer), n);
    cnt_ = static_cast<long>(n);
    return Log("ibrd " + std::to_string(count), m.sta, false);
  }
  int ibwrt(int, const void* data, long count) override {
    return Log("ibwrt " + std::string(static_cast<const char*>(data), static_cast<size_t>(count)), 0);
  }
  int ibsta() override { return sta_; }
  int iberr() override { return 0; }
  long ibcnt() override { return cnt_; }

 private:
  int Log(const std::string& call, int sta, bool resetCount = true) {
    calls.push_back(call);
    sta_ = sta;
    if (resetCount) cnt_ = 0;
    return sta;
  }
  int sta_ = 0;
  long cnt_ = 0;
};

}  // namespace gpibdrv::testing
