// A listening stream socket that the process which started this program handed down as a
// descriptor (a FastCGI web server passes it as standard input), and the connections accepted
// on it: reads with a time-out, writes that never raise SIGPIPE (a write to a peer that went away
// fails).
#pragma once
#include <cstddef>

namespace plat {

constexpr int kStandardInput = 0;

class StreamConnection {
 public:
  StreamConnection() = default;
  ~StreamConnection();
  StreamConnection(StreamConnection&& other) noexcept;
  StreamConnection& operator=(StreamConnection&& other) noexcept;
  StreamConnection(const StreamConnection&) = delete;
  StreamConnection& operator=(const StreamConnection&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // At most size bytes, waiting at most timeoutMs for the first: the number read, 0 when the
  // peer closed, -1 on failure or time-out.
  long Read(void* buffer, size_t size, int timeoutMs);
  // All the bytes; false when the peer went away or the write failed.
  bool WriteAll(const void* data, size_t size);
  void Close();

 private:
  friend class InheritedListener;
  explicit StreamConnection(int fd) : fd_(fd) {}
  int fd_ = -1;
};

class InheritedListener {
 public:
  // The descriptor when it is a listening stream socket; invalid otherwise (a pipe, a file, a
  // connected socket, nothing). The listener does not close it: it belongs to the process.
  static InheritedListener Adopt(int descriptor);

  bool Valid() const { return fd_ >= 0; }
  // Waits until a connection is waiting to be accepted, so that the caller may act before taking
  // it (it stays queued meanwhile). false when the socket failed.
  bool WaitForConnection();
  // The next connection (close-on-exec); invalid on failure.
  StreamConnection Accept();

 private:
  int fd_ = -1;
};

}  // namespace plat
