// gpibsim's terminal side: its command lines and how bytes of the bus are shown. Lines are
// UTF-8 (texts go on the bus as cp1252); C escapes (\r \n \t \\ \xNN ...) give any byte.
#pragma once
#include <string>
#include <string_view>

namespace gpibsim {

struct Command {
  enum Kind { Empty, Write, Send, Read, Address, Timeout, Eos, Status, Help, Quit, Bad };
  Kind kind = Empty;
  std::string bytes;  // Write and Send: the bytes for the bus
  int number = -1;    // Address, Timeout, Eos (-1: none)
  std::string error;  // Bad: what is wrong
};

// One line as typed (a trailing CR is ignored).
Command ParseCommand(std::string_view line);

// Decodes C escapes; false (and *error) for an unknown or unfinished escape.
bool DecodeEscapes(std::string_view text, std::string* out, std::string* error);

// Bytes of the bus for the terminal: control bytes and '\' as C escapes, the rest as UTF-8.
std::string ShowBytes(std::string_view cp1252);

extern const char* const kCommandHelp;

}  // namespace gpibsim
