// What the two calibration reference drivers share: one poll per cycle, a request written in one
// cycle and its answer collected in the following ones, silence counted in series of ten polls,
// and the calibration program's variables around it.
//
// A reference is never put in error: the values start as a valid 0.0 and keep their last value
// when it falls silent; the failure goes to the calibration program (and the journal) instead,
// and the driver then waits for the calibration to start again ("Marche_Arret" rising from 0)
// before it tries once more. A failure seen while the calibration runs thus waits for it to be
// stopped and started again.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "drivers/calref/reference_line.h"

namespace calref {

// The calibration program as the references see it.
class Bench {
 public:
  virtual ~Bench() = default;
  // "Compile_Script" = 1.0, at the first poll.
  virtual void ScriptCompiled() = 0;
  // "Marche_Arret" exists and is not 0.
  virtual bool Running() = 0;
  // The reference does not answer any more.
  virtual void ReportFailure() = 0;
  // The calibration started again, so does the reference.
  virtual void ReportRestart() = 0;
};

// The bytes received since the last request, collected over several polls.
class AnswerBuffer {
 public:
  static constexpr uint32_t kSize = 2048;
  enum class Got { Nothing, Part, Answer };

  // A request goes out: the next answer is written from the start.
  void Restart() { at_ = 0; }
  // One read at the write position, at most the room left. Answer: bytes came and the last one
  // is LF; *read is the bytes of this read alone (those of earlier reads are not part of it).
  Got ReadFrom(ReferenceLine& line, std::string_view* read);

 private:
  char bytes_[kSize] = {};
  uint32_t at_ = 0;
};

// The text of a read without its last `drop` bytes (its line end), up to its first NUL.
std::string_view AnswerText(std::string_view read, size_t drop);

// Polls without any byte, and series of ten of them.
class Silence {
 public:
  static constexpr int kMissesPerSeries = 10;
  explicit Silence(int seriesLimit) : limit_(seriesLimit) {}

  void Clear() { misses_ = series_ = 0; }
  // A poll without any byte; true when it ends a series.
  bool Miss();
  // One more series without the ten misses (a set-up that got no answer).
  void AddSeries() { ++series_; }
  // The reference is failed once more than seriesLimit series went by.
  bool Failed() const { return series_ > limit_; }
  void SetFailed() { if (!Failed()) series_ = limit_ + 1; }
  int Misses() const { return misses_; }
  int Series() const { return series_; }

 private:
  int limit_;
  int misses_ = 0;
  int series_ = 0;
};

class ReferenceDialogue {
 public:
  ReferenceDialogue(ReferenceLine& line, Bench& bench, int seriesLimit, int valueCount)
      : line_(line), bench_(bench), silence_(seriesLimit), values_(valueCount, 0.0f) {}
  virtual ~ReferenceDialogue() = default;

  // Once per cycle.
  void Poll();
  // Value i as published: 0.0 until the first answer, then the last one received.
  float Value(int i) const { return values_.at(i); }
  bool Failed() const { return silence_.Failed(); }
  const Silence& Silent() const { return silence_; }

 protected:
  // The rising edge of "Marche_Arret" after a failure.
  virtual void Restart() = 0;
  // A poll of a reference that is not failed.
  virtual void Exchange() = 0;
  // Failed now: the calibration program is told.
  void Fail();

  ReferenceLine& line_;
  Bench& bench_;
  Silence silence_;
  AnswerBuffer answer_;
  std::vector<float> values_;

 private:
  bool firstPoll_ = true;
  bool wasRunning_ = true;
};

}  // namespace calref
