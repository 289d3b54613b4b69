// A board driver as a real process on a private variable manager, its card simulated
// (QR_PORTIO=sim:NAME with a name of this test's own).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hw/portio/sim_card.h"
#include "tests/drivercore/driver_fixture.h"

namespace boardtest {

using drvtest::WaitUntil;

struct Write {
  uint32_t port;
  uint8_t value;
  bool operator==(const Write&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Write& w) {
  return os << std::hex << "0x" << w.port << "=0x" << int(w.value) << std::dec;
}

class BoardFixture : public drvtest::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    static int serial = 0;
    card_ = "e2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    setenv("QR_PORTIO", ("sim:" + card_).c_str(), 1);
    // Windows close by themselves and are written down.
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", (dir_ / "windows.log").c_str(), 1);
    std::string error;
    sim_ = portio::SimCard::Open(card_, &error);
    ASSERT_TRUE(sim_) << error;
  }
  void TearDown() override {
    DriverFixture::TearDown();
    portio::SimCard::Remove(card_);
  }

  // Driver program (in the build's bin/) started with parameter; its module id once loaded.
  int Running(const std::string& program, const std::string& parameter, size_t* index = nullptr) {
    size_t d = Start(parameter, "", QR_BIN_DIR "/" + program);
    if (index) *index = d;
    return LoadedModule(d);
  }
  // Tells the driver to show its window; true once it did.
  bool ShowsItsWindow(int module) {
    EXPECT_TRUE(PostModuleMessage(module, kMsgShow));
    return WaitUntil([&] {
      return plat::testing::ReadBytes(dir_ / "windows.log").find("window\tPilot Informations") != std::string::npos;
    });
  }
  // Ends the driver as the variable manager tells it to; its exit code.
  int Quit(int module, size_t d) {
    EXPECT_TRUE(PostModuleMessage(module, kMsgQuit));
    return ExitCode(d);
  }

  // The card's writes once there are at least n, else all there are after a long wait.
  std::vector<Write> WritesOnce(size_t n) {
    WaitUntil([&] { return sim_->Writes().size() >= n; });
    std::vector<Write> out;
    for (const auto& w : sim_->Writes()) out.push_back({w.port, w.value});
    return out;
  }
  // The count writes from the from-th on, once they are made (fewer after a long wait).
  std::vector<Write> WritesFrom(size_t from, size_t count) {
    std::vector<Write> all = WritesOnce(from + count);
    all.resize(std::min(all.size(), from + count));
    return std::vector<Write>(all.begin() + std::min(from, all.size()), all.end());
  }
  size_t WriteCount() const { return sim_->Writes().size(); }

  // A start-up failure as the journal shows it: its line breaks become blanks.
  bool JournalHas(std::string message) const {
    for (char& c : message)
      if (c == '\r' || c == '\n') c = ' ';
    return Journal().find(message) != std::string::npos;
  }

  // What `cardsim <this card> args` prints; its exit code must be 0.
  std::string Cardsim(const std::string& args) const {
    std::string cmd = "\"" QR_BIN_DIR "/cardsim\" " + card_ + " " + args;
    FILE* out = popen(cmd.c_str(), "r");
    std::string text;
    char buf[4096];
    for (size_t n; out && (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    EXPECT_TRUE(out && pclose(out) == 0) << cmd;
    return text;
  }

  static void Set(const char* name, float value) {
    ASSERT_TRUE(SetV(SearchV(name), &value, true, 0, 0)) << name;
  }

  std::string card_;
  std::unique_ptr<portio::SimCard> sim_;
};

}  // namespace boardtest
