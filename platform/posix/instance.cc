#include "platform/instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace plat {
namespace {

std::string Sanitized(const char* raw) {
  std::string out;
  for (const char* p = raw; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.' || c == '-';
    if (ok) out += c;
  }
  return out.empty() ? "default" : out;
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The queues, sockets and lock files of the instance live below this folder, so every level we
// add to a shared place like /tmp must be ours: another user who made /tmp/quorrel-<uid> first
// could otherwise swap the instance folder and sit between our programs. Refusing is the only
// safe answer; callers of RuntimeDir() have no failure path, so the process ends with a clear
// message.
void RequirePrivate(const std::string& dir) {
  if (IsPrivateFolder(dir)) return;
  std::fprintf(stderr,
               "quorrel: the runtime folder %s is not a private folder of this user (owner, type or"
               " permissions); remove it or set QR_RUNTIME_DIR to a folder of your own\n",
               dir.c_str());
  std::exit(1);
}

std::string ComputeRuntimeDir() {
  if (const char* d = std::getenv("QR_RUNTIME_DIR"); d && *d) {
    std::string dir = WithoutTrailingSlash(d);
    MakePrivateDirs(dir);
    RequirePrivate(dir);
    return dir;
  }
  std::string top;  // the level we add to the system's folder
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    top = WithoutTrailingSlash(x) + "/quorrel";
  } else {
    top = "/tmp/quorrel-" + std::to_string(getuid());
  }
  std::string dir = top + "/" + InstanceName();
  MakePrivateDirs(dir);
  RequirePrivate(top);
  RequirePrivate(dir);
  return dir;
}

}  // namespace

void MakePrivateDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
  }
}

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

const std::string& InstanceName() {
  static const std::string name = Sanitized(std::getenv("QR_INSTANCE") ? std::getenv("QR_INSTANCE") : "");
  return name;
}

const std::string& RuntimeDir() {
  static const std::string dir = ComputeRuntimeDir();
  return dir;
}

std::string ShmName(const std::string& object) { return "/qr." + InstanceName() + "." + object; }

}  // namespace plat
