// The Unix stream socket between the board's library and gpibsim, carrying sim_wire frames.
// The socket file is made owner-only: the bus is the user's own.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "hw/gpib/sim_wire.h"

namespace gpib::sim {

class Link {
 public:
  // Null when nobody serves path; *why then says so.
  static std::unique_ptr<Link> Connect(const std::string& path, std::string* why);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool Send(std::string_view frame);
  // The next frame's payload; false when the peer has gone or sent something that is no frame.
  bool Receive(std::string* payload);
  // Wakes a Receive blocked in another thread (it then gives false).
  void Shutdown();

 private:
  friend class Listener;
  explicit Link(int fd) : fd_(fd) {}
  int fd_;
  FrameReader reader_;
};

class Listener {
 public:
  // Serves path. A socket file left there by a simulator that has gone is replaced; a live
  // one, or a file of another kind, is left alone and the listen fails (*why says why).
  static std::unique_ptr<Listener> Listen(const std::string& path, std::string* why);
  // Removes the socket file.
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The next connection; null once Close() was called.
  std::unique_ptr<Link> Accept();
  void Close();

 private:
  Listener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace gpib::sim
