// Svcstart as systemd runs it: a copy of the program in an installation folder of the test's own,
// a notification socket of the test in $NOTIFY_SOCKET, stand-ins for the dashboard, onboard and
// systemctl, and its journal (stdout and stderr) in a file. Every run is given a password in its
// settings, which must show up nowhere but in the line the user wrote.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_dir.h"

extern char** environ;

namespace svcstart_test {

namespace fs = std::filesystem;
using plat::testing::ReadBytes;

inline constexpr char kPassword[] = "Secr3tPa55w0rd";
inline const std::string kIniWithPassword =
    std::string("[Login]\r\nUser=operateur\r\nPass=") + kPassword + "\r\n";

class SvcstartRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Bin() + "Data/Dashpan");
    fs::create_directories(tmp_ / "path");
    fs::copy_file(std::string(QR_BIN_DIR) + "/Svcstart", Bin() + "Svcstart");
    fs::copy_file(std::string(QR_BIN_DIR) + "/dashpan", Bin() + "dashpan");
    fs::create_symlink(std::string(QR_BIN_DIR) + "/dashpan", tmp_ / "path/onboard");
    std::string systemctl = tmp_.Write("path/systemctl",
                                       "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done"
                                       " >> \"$QR_SYSTEMCTL_LOG\"\necho >> \"$QR_SYSTEMCTL_LOG\"\n");
    fs::permissions(systemctl, fs::perms::owner_all);
    setenv("PATH", (tmp_ / "path:" + getenv("PATH")).c_str(), 1);
    setenv("QR_STANDIN_LOG", (tmp_ / "standin.log").c_str(), 1);
    setenv("QR_SYSTEMCTL_LOG", (tmp_ / "systemctl.log").c_str(), 1);
    setenv("QR_UI_LOG", (tmp_ / "ui.log").c_str(), 1);
    unsetenv("QR_UI_ANSWERS");
    unsetenv("QR_UI");
    OpenNotifySocket();
    Write("Svcstart.ini", kIniWithPassword);
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (sock_ >= 0) close(sock_);
    // The password is in the line the user wrote and nowhere else.
    std::string all = Output() + Notified();
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
      if (e.is_regular_file() && e.path().filename() != "Svcstart" && e.path().filename() != "dashpan")
        all += ReadBytes(e.path().string());
    size_t first = all.find(kPassword);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(all.find(kPassword, first + 1), std::string::npos) << "the password leaked";
  }

  std::string Bin() const { return tmp_ / "Quorrel/bin/"; }
  std::string Write(const std::string& name, const std::string& bytes) {
    return tmp_.Write("Quorrel/bin/" + name, bytes);
  }
  std::string Read(const std::string& name) const { return ReadBytes(tmp_ / name); }
  std::string Output() const { return Read("journal.txt"); }
  std::string Ini() const { return ReadBytes(Bin() + "Svcstart.ini"); }

  void Start() {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string out = tmp_ / "journal.txt";
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string program = Bin() + "Svcstart";
    char* argv[] = {program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
  }

  // The exit code, -1 when it did not end in time.
  int WaitEnd(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  // Every notification received so far, one a line.
  std::string Notified() {
    char buf[4096];
    ssize_t n;
    while (sock_ >= 0 && (n = recv(sock_, buf, sizeof buf, MSG_DONTWAIT)) > 0)
      notified_ += std::string(buf, size_t(n)) + "\n";
    return notified_;
  }

  template <class F>
  bool WaitFor(F cond, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  plat::testing::TempDir tmp_;
  pid_t pid_ = -1;

 private:
  void OpenNotifySocket() {
    sock_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = tmp_ / "notify";
    ASSERT_LT(path.size(), sizeof a.sun_path);
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    setenv("NOTIFY_SOCKET", path.c_str(), 1);
  }
  int sock_ = -1;
  std::string notified_;
};

}  // namespace svcstart_test
