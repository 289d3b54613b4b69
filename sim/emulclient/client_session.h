// The remote side's end of the line: requests go out as they are given, and a reader thread cuts
// what comes back into frames and hands each on as it completes (an unfinished frame after a
// quiet spell goes on as unframed bytes).
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "sim/emulclient/answer_frames.h"
#include "sim/transmitter/transmitter_sim.h"

namespace emulclient {

class Session {
 public:
  static constexpr uint32_t kQuietMs = 300;

  // onFrame runs on the reader thread, one frame at a time.
  Session(std::unique_ptr<sim::SimLine> line, std::function<void(const Frame&)> onFrame);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ok() const { return line_->Ok(); }
  bool Send(std::string_view bytes);

  // Counts of the frames seen so far: answers (every frame but the start mark) and start marks.
  uint64_t Answers();
  uint64_t StartMarks();
  // Waits until more than `seen` answers (or start marks) came; false after timeoutMs.
  bool WaitAnswers(uint64_t seen, uint32_t timeoutMs);
  bool WaitStartMarks(uint64_t seen, uint32_t timeoutMs);

 private:
  void Run();
  void Deliver(const Frame& frame);
  bool WaitFor(const std::function<bool()>& done, uint32_t timeoutMs);

  std::unique_ptr<sim::SimLine> line_;
  std::function<void(const Frame&)> onFrame_;
  FrameDecoder decoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t answers_ = 0, startMarks_ = 0;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace emulclient
