// The test program held by the program editor stand-in, its text file, and what the editor
// does with each request of a plug-in and each command of its user. Pure: no I/O.
//
// File (one item a line, '#' starts a comment, words separated by blanks):
//   segments D0 D1 ...           durations of segments 0, 1, ... in seconds
//   count N                      repetition count of loop 0
//   channel NAME MIN MAX V0 V1 ...
//                                a channel, its range and its values in its first segments
//                                (a channel may have fewer values than there are segments;
//                                one without values has no segment of its own)
// Channel names compare without case ("ConsChaud" is "conschaud").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace progeditor {

struct Channel {
  std::string name;
  float min = 0, max = 0;
  std::vector<float> values;  // one per segment the channel has
};

struct TestProgram {
  std::vector<long> durations;  // seconds, one per segment
  long count = 1;               // loop 0
  std::vector<Channel> channels;

  Channel* Find(std::string_view name);
  // Seconds of one pass of the segments times the count, as h:mm:ss.
  std::string TotalDuration() const;
};

// nullopt and *error (with the line number) for a text that is not a program.
std::optional<TestProgram> ParseProgram(std::string_view text, std::string* error);
std::string FormatProgram(const TestProgram& p);

// Faults a test switches on to see how a plug-in copes.
enum class Fault {
  None,
  Silent,   // requests are neither carried out nor answered
  Echo,     // carried out, answered with the request's own text
  NoDuree,  // segment answers lack "duree="
  Shape,    // whole-channel answers list one segment less than the channel has
  Slow,     // each request is read 50 ms after it was written (answers as usual)
  Vanish,   // the next request is not answered: the editor drops "Prog_PlugIn" instead
};
std::optional<Fault> ParseFault(std::string_view name);
const char* FaultName(Fault f);

struct Reply {
  bool answered = false;  // false: the variable is left as the plug-in wrote it
  std::string text;       // the answer (empty: an acknowledgement)
  bool changed = false;   // the program changed
};

// Carries a plug-in's request out: sets are bounded by the channel's range and acknowledged with
// an empty text; queries are answered with key=value words ("val=", "duree=", "min=", "max=",
// "count=", "dureeprog="), a whole channel with ':' and its value/duration pairs; a request
// that names nothing the program has gets "erreur=..." .
Reply HandleRequest(TestProgram& p, std::string_view request, Fault fault);

// A command of the stand-in's user (set, duration, count, fault); the text to show, and
// whether the program changed. Unknown commands give a usage text.
struct CommandResult {
  std::string text;
  bool changed = false;
  bool ok = true;
};
CommandResult ApplyCommand(TestProgram& p, Fault& fault, std::string_view line);

}  // namespace progeditor
