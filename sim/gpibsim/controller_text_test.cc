#include "sim/gpibsim/controller_text.h"

#include <gtest/gtest.h>

namespace gpibsim {
namespace {

TEST(ControllerText, CommandsAndTheirTexts) {
  struct Case {
    const char* line;
    Command::Kind kind;
    std::string bytes;
    int number;
  } cases[] = {
      {"write hello\\r\\n", Command::Write, "hello\r\n", -1},
      {"write  two spaces", Command::Write, " two spaces", -1},
      {"send a\\x41\\x4", Command::Send, "aA\x04", -1},
      {"write caf\xC3\xA9\r", Command::Write, "caf\xE9", -1},  // UTF-8 in, cp1252 out; CR of CRLF input
      {"write \\\\\\t\\0", Command::Write, std::string("\\\t\0", 3), -1},
      {"read", Command::Read, "", -1},
      {"  status", Command::Status, "", -1},
      {"address 7", Command::Address, "", 7},
      {"timeout 2500", Command::Timeout, "", 2500},
      {"eos 10", Command::Eos, "", 10},
      {"eos none", Command::Eos, "", -1},
      {"quit", Command::Quit, "", -1},
      {"", Command::Empty, "", -1},
      {"write", Command::Bad, "", -1},
      {"write \\q", Command::Bad, "", -1},
      {"write abc\\", Command::Bad, "", -1},
      {"write \\xg", Command::Bad, "", -1},
      {"read now", Command::Bad, "", -1},
      {"address 31", Command::Bad, "", -1},
      {"eos 256", Command::Bad, "", -1},
      {"timeout 0", Command::Bad, "", -1},
      {"dance", Command::Bad, "", -1},
  };
  for (const Case& c : cases) {
    Command got = ParseCommand(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.bytes, c.bytes) << c.line;
    if (c.kind != Command::Bad) EXPECT_EQ(got.number, c.number) << c.line;
    else EXPECT_FALSE(got.error.empty()) << c.line;
  }
}

TEST(ControllerText, BytesShowControlsAsEscapesAndTextAsUtf8) {
  EXPECT_EQ(ShowBytes("1.5\r\n"), "1.5\\r\\n");
  EXPECT_EQ(ShowBytes(std::string("a\0\x1b\x7f\\b\t", 7)), "a\\x00\\x1B\\x7F\\\\b\\t");
  EXPECT_EQ(ShowBytes("caf\xE9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace gpibsim
