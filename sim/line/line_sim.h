// A simulated line instrument answering in a thread of its own, on a pseudo-terminal (map a COM
// port to its link with QR_COM<n>), on a real COM port, or listening on a TCP port as a
// serial-to-network converter does (one connection at a time; a new one replaces the old).
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/line/line_model.h"

namespace sim {

// The instrument's end of the line.
class LineEnd {
 public:
  virtual ~LineEnd() = default;
  virtual bool Ok() const = 0;
  // The bytes that came within about waitMs (returns as soon as some came).
  virtual std::string Read(uint32_t waitMs) = 0;
  virtual bool Write(std::string_view bytes) = 0;
  // TCP: ends the current connection (the next one is accepted); a serial line ignores it.
  virtual void Drop() {}
  // Connections accepted so far (TCP), 0 for a serial line.
  virtual int Connections() const { return 0; }
  virtual uint16_t Port() const { return 0; }
};

std::unique_ptr<LineEnd> PtyEnd(const std::string& linkPath);
std::unique_ptr<LineEnd> ComEnd(int n, const std::string& settings);
// Listens on address:port (port 0: a free one, see Port()).
std::unique_ptr<LineEnd> TcpEnd(const std::string& address, uint16_t port);

struct LineSimOptions {
  std::vector<LineReply> table;
  std::string endOfLine = "\r\n";
  uint32_t delayMs = 0;         // before each answer
  std::string stream;           // sent unasked (with the end of line) ...
  uint32_t streamEveryMs = 0;   // ... this often; 0: never
  int closeAfter = 0;           // TCP: the connection ends after this many answers; 0: never
};

class LineSim {
 public:
  LineSim(std::unique_ptr<LineEnd> end, LineSimOptions options);
  ~LineSim();
  LineSim(const LineSim&) = delete;
  LineSim& operator=(const LineSim&) = delete;

  bool Ok() const { return end_->Ok(); }
  uint16_t Port() const { return end_->Port(); }

  void SetFaults(const LineFaults& faults);
  void SetReply(const std::string& request, const std::string& reply);
  // Bytes written on the line now, unasked.
  void Send(std::string_view bytes);
  // TCP: ends the current connection.
  void Drop();
  int Connections() const { return end_->Connections(); }

  // Request lines received so far, and how many equal request.
  std::vector<std::string> Requests();
  int Count(const std::string& request);
  // Every byte received so far.
  std::string Received();

 private:
  struct Out {
    uint64_t dueMs;
    std::string bytes;
    bool answer;  // counts for closeAfter
  };
  void Run();
  void Schedule(const std::string& bytes, uint64_t now);
  void WriteDue(uint64_t now);

  std::unique_ptr<LineEnd> end_;
  LineSimOptions options_;
  std::mutex mutex_;
  LineModel model_;
  LineFaults faults_;
  std::vector<std::string> requests_;
  std::string received_;
  std::deque<Out> out_;
  uint64_t nextStreamMs_ = 0;
  int answers_ = 0;
  bool dropWanted_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sim
