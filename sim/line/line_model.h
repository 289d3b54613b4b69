// What the simulated line instrument says, apart from its line: request lines (ended by CR, LF
// or both) answered from a table of requests and replies, with the faults a test asks for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// "\r", "\n", "\t", "\0", "\\" and "\xHH" in a text given on a command line or in a table file.
std::string UnescapeText(std::string_view text);

struct LineReply {
  std::string request;  // "*": any request that has no entry of its own
  std::string reply;    // sent followed by the instrument's end of line
};

// Parses "REQUEST<TAB>REPLY" lines (escapes allowed, '#' starts a comment line); nullopt and
// *error on a line without TAB.
std::optional<std::vector<LineReply>> ParseReplyTable(std::string_view text, std::string* error);

struct LineFaults {
  bool silent = false;    // answers nothing
  bool garbage = false;   // answers noise of the reply's length instead of the reply
  int splitParts = 1;     // each answer in this many pieces ...
  uint32_t splitGapMs = 0;  // ... this far apart
};

class LineModel {
 public:
  LineModel(std::vector<LineReply> table, std::string endOfLine)
      : table_(std::move(table)), eol_(std::move(endOfLine)) {}

  // Bytes from the line; gives the request lines they completed (empty lines are skipped).
  std::vector<std::string> Receive(std::string_view bytes);
  // The bytes that answer a request, empty when there is nothing to say.
  std::string Answer(const std::string& request, const LineFaults& faults);
  void SetReply(const std::string& request, const std::string& reply);

 private:
  std::vector<LineReply> table_;
  std::string eol_;
  std::string partial_;
  uint32_t noise_ = 1;
};

// Deterministic noise of count bytes, printable and without CR or LF.
std::string Noise(size_t count, uint32_t* seed);

}  // namespace sim
