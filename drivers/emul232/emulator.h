// The emulated chamber controller: one request line in, one framed answer out, built from the
// variables of the other programs or carried out by writing them. No port and no thread here: the
// port reading (emul_loop.h) and the driver hooks (emul232_driver.h) call in.
//
// Answers: 0x13 0x0D, the body, 0x0D 0x11 0x0D; an accepted command has the body 0x06, a failed
// request 0x15; an accepted !C is 0x13 0x06 0x0D 0x11 0x0D (no 0x0D after the 0x13). A framed
// answer is at most 299 bytes: a longer body is cut, the framing never.
//
// Variables: "Numeroseg" is created (or, when it exists already, opened) and "Marche_Arret",
// "Defaut" and "Programme En Cours" are opened once, for the whole run; every other variable is
// opened for the request that names it and closed after. Names compare without case, so a
// request naming one of the run's own ("Programme en cours", a table row of "Marche_Arret")
// uses it and never closes it.
//
// A command whose write the variable manager refuses (a locked variable) is answered NAK, never
// ACK; !R then does not start the chamber on a program name that was not taken.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/emul232/var_store.h"
#include "platform/clock.h"

namespace emul232 {

inline constexpr char kStartMark[] = "\x11\r";
inline constexpr std::string_view kPrefix{"\x13\r", 2};
inline constexpr std::string_view kSuffix{"\r\x11\r", 3};
inline constexpr std::string_view kClearBody{"\x13\x06", 2};
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr size_t kMaxAnswer = 299;

// The ?I template: literals[0], then row rows[0], literals[1], ... and literals.back().
struct Template {
  std::vector<std::string> literals;
  std::vector<int> rows;
};
constexpr size_t kMaxFields = 49;
constexpr size_t kMaxFormats = 50;
constexpr size_t kMaxTemplateText = 199;

// The template of a !I text; nullopt when a '[' is not closed (the template in force stays).
std::optional<Template> ParseTemplate(std::string_view text);

// A value part passed through a !J field format: "#.##" two decimals, "#" none, empty (or not
// beginning with '#') unchanged.
std::string ApplyFormat(std::string_view value, std::string_view format);

class Emulator {
 public:
  // localTime: the PC's local date and time now (row 1).
  Emulator(VarStore& vars, plat::Clock& clock, std::function<std::tm()> localTime);
  ~Emulator();

  // Creates "Numeroseg" (written 0) and opens the run's own variables.
  void Attach();

  // The whole framed answer to one line (without its CR).
  std::string AnswerRequest(std::string_view line);

  // The segment tracker, once per cycle; it works on every second call (the first, third ...).
  void EndOfCycle();

  // The label=value text of row n, nullopt when the row fails.
  std::optional<std::string> FormatRow(int n);

  int ManualSegments() const { return manualSegments_; }
  int32_t SegmentDuration() const { return segmentDuration_; }

 private:
  class Var;
  enum class Reply { Text, Ack, Nak, Clear };
  struct Answer {
    Reply reply = Reply::Nak;
    std::string text;
  };

  Answer RunQuery(std::string_view line);
  Answer RunCommand(std::string_view line);
  std::optional<std::string> Composite();
  std::optional<std::string> Segment();
  std::optional<int> Running();
  std::optional<bool> Manual();
  Answer WriteRow(int n, std::string_view line);
  Answer ManualSegment(std::string_view line);
  Answer Cancel();
  Answer RunProgram(std::string_view line);
  void TrackSegment();
  int Kept(std::string_view name) const;

  VarStore& vars_;
  plat::Clock& clock_;
  std::function<std::tm()> localTime_;

  int numeroseg_ = -1, marche_ = -1, defaut_ = -1, programme_ = -1;
  int32_t manualSegments_ = 0;
  int64_t cycles_ = 0;
  // Shared with the main thread's tracker; each a single value written whole.
  std::atomic<int32_t> lastManualDuration_{0};
  std::atomic<int32_t> segmentDuration_{0};
  std::atomic<float> lastRemaining_{0};
  Template template_;
  std::vector<std::string> formats_;
};

}  // namespace emul232
