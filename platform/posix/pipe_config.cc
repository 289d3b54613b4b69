// Settings, names, paths and small store files of the pipe transport.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/instance.h"
#include "platform/locale.h"
#include "platform/posix/pipe_internal.h"
#include "platform/profile.h"

namespace plat {

std::string PipeConfigDir() {
  std::string dir;
  if (const char* d = std::getenv("QR_CONFIG_DIR"); d && *d) {
    dir = d;
  } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    dir = std::string(x) + "/quorrel/" + InstanceName();
  } else {
    const char* home = std::getenv("HOME");
    const passwd* pw = home && *home ? nullptr : getpwuid(geteuid());
    dir = std::string(pw ? pw->pw_dir : home ? home : "") + "/.config/quorrel/" + InstanceName();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

namespace pipeimpl {

static char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

static uint32_t Ms(const std::string& ini, const char* sec, const char* key, uint32_t def) {
  int v = GetProfileInt(ini, sec, key, int(def));
  return v < 0 ? def : uint32_t(v);
}

Settings LoadSettings() {
  Settings s;
  s.dir = PipeConfigDir();
  s.ownComputer = GetComputerName();
  std::string ini = s.File("pipe.ini");
  s.port = GetProfileInt(ini, "Client", "Port", s.port);
  s.connectTimeoutMs = Ms(ini, "Client", "ConnectTimeoutMs", s.connectTimeoutMs);
  s.ioTimeoutMs = Ms(ini, "Client", "IoTimeoutMs", s.ioTimeoutMs);
  s.trustOnFirstUse = GetProfileInt(ini, "Client", "TrustOnFirstUse", 1) != 0;
  s.remote = GetProfileInt(ini, "Server", "Remote", 1) != 0;
  s.logonTimeoutMs = Ms(ini, "Server", "LogonTimeoutMs", s.logonTimeoutMs);
  s.failDelayMs = Ms(ini, "Server", "FailDelayMs", s.failDelayMs);
  s.failWindowSec = Ms(ini, "Server", "FailWindowSec", s.failWindowSec);
  s.maxFailures = GetProfileInt(ini, "Server", "MaxFailures", s.maxFailures);
  std::string own = s.HostEntry(s.ownComputer);
  s.listen = GetProfileString(ini, "Server", "Listen", own.empty() ? "0.0.0.0" : own);
  return s;
}

std::string Settings::HostEntry(std::string_view computer) const {
  if (computer.empty()) return "";
  return GetProfileString(File("pipe.ini"), "Hosts", computer, "");
}

bool SplitHostPort(std::string_view text, std::string* host, int* port) {
  size_t colon = text.rfind(':');
  // A bracketed IPv6 address ("[::1]:47301") or a bare one (several colons, no port).
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    *host = std::string(text.substr(1, close - 1));
    colon = close + 1 < text.size() && text[close + 1] == ':' ? close + 1 : std::string_view::npos;
  } else if (colon != std::string_view::npos && text.find(':') != colon) {
    *host = std::string(text);
    return !host->empty();
  } else {
    *host = std::string(text.substr(0, colon));
  }
  if (colon != std::string_view::npos) {
    std::string digits(text.substr(colon + 1));
    char* end = nullptr;
    long p = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end || p <= 0 || p > 65535) return false;
    *port = int(p);
  }
  return !host->empty();
}

bool ParsePipePath(std::string_view path, std::string* server, std::string* name) {
  if (path.size() < 2 || path[0] != '\\' || path[1] != '\\') return false;
  path.remove_prefix(2);
  size_t slash = path.find('\\');
  if (slash == 0 || slash == std::string_view::npos) return false;
  *server = std::string(path.substr(0, slash));
  path.remove_prefix(slash + 1);
  if (path.size() < 6 || !EqualNoCase(path.substr(0, 5), "pipe\\")) return false;
  path.remove_prefix(5);
  if (path.empty() || path.find('\\') != std::string_view::npos || path.find('/') != std::string_view::npos)
    return false;
  *name = std::string(path);
  return true;
}

std::string LocalSocketPath(const std::string& name) { return RuntimeDir() + "/" + name + ".pipe"; }
std::string LockPath(const std::string& name) { return RuntimeDir() + "/" + name + ".pipe.lock"; }

std::vector<std::string> ReadLines(const std::string& path, bool secret) {
  std::vector<std::string> lines;
  // A store that someone else could have written (or, for a secret, read) is not ours.
  struct stat st {};
  mode_t open = secret ? 077 : 022;
  if (stat(path.c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & open) != 0) return lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

bool WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode, std::string* err) {
  MakePrivateDirs(path.substr(0, path.rfind('/')));
  std::string tmp = path + ".new";
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  bool ok = fd >= 0 && write(fd, content.data(), content.size()) == ssize_t(content.size()) && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    if (err) *err = "cannot write " + path;
  }
  return ok;
}

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

bool FromHex(std::string_view hex, Bytes* out) {
  auto val = [](char c) {
    c = Lower(c);
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  if (hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int h = val(hex[i]), l = val(hex[i + 1]);
    if (h < 0 || l < 0) return false;
    out->push_back(uint8_t(h << 4 | l));
  }
  return true;
}

}  // namespace pipeimpl
}  // namespace plat
