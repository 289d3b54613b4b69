// A calibration reference driver as a real process on a private variable manager, beside the
// calibration program's variables that the test plays, its instrument simulated on a
// pseudo-terminal mapped to a COM port.
#pragma once
#include <string>

#include "tests/hygrolog/hygrolog_fixture.h"

namespace reference_test {

using chanmgr_testing::Shows;
using chanmgr_testing::Value;

using hygrolog_test::WaitUntil;
using hygrolog_test::Writes;

class ReferenceTest : public hygrolog_test::HygrologTest {
 protected:
  explicit ReferenceTest(const char* program, int cyclePeriodMs = 50)
      : HygrologTest(cyclePeriodMs), program_(program) {}

  size_t StartDriver(const std::string& parameter) {
    return drivers_.Start(std::string(QR_BIN_DIR "/") + program_, parameter);
  }

  // A variable of the calibration program (the test process creates and holds it).
  static void Numeric(const char* name, float value) {
    int id = SearchV(name);
    if (id < 0) id = CreateV(name, kTypeNumeric, false);
    ASSERT_GE(id, 0) << name;
    SetV(id, &value, true, 0, 0);
  }
  static void Text(const char* name) { ASSERT_GE(CreateV(name, kTypeText, false), 0) << name; }
  // The driver, started on an empty line, shows its information window and ends when told.
  void ShowsItsWindowAndQuitsWhenTold() {
    EmptyLine(1);
    size_t d = StartDriver("");
    int module = LoadedModule(d);
    ASSERT_GE(module, 0);
    ASSERT_TRUE(PostModuleMessage(module, kMsgShow));
    EXPECT_TRUE(WindowShows("Pilot Informations"));
    ASSERT_TRUE(PostModuleMessage(module, kMsgQuit));
    EXPECT_EQ(ExitCode(d), 0);
  }
  bool InJournal(const std::string& text) const { return Journal().find(text) != std::string::npos; }

  // Lets n cycles of the driver go by (each writes `channel` once), counted from now on: the
  // writes already waiting are dropped, and the first write may still be of a cycle whose poll
  // came before this call.
  static void Cycles(const char* channel, int n) {
    Writes w({channel});
    w.Drain();
    for (int i = 0; i < n; ++i) ASSERT_GE(w.Next(5000), 0);
  }

 private:
  const char* program_;
};

}  // namespace reference_test
