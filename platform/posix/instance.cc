#include "platform/instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace plat {
namespace {

std::string Sanitized(const char* raw) {
  std::string out;
  for (const char* p = raw; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-';
    if (ok) out += c;
  }
  return out.empty() ? "default" : out;
}

// mkdir -p with owner-only permissions for the folders we create.
void MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
  }
}

std::string ComputeRuntimeDir() {
  std::string dir;
  if (const char* d = std::getenv("QR_RUNTIME_DIR"); d && *d) {
    dir = d;
  } else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) {
    dir = std::string(x) + "/quorrel/" + InstanceName();
  } else {
    dir = "/tmp/quorrel-" + std::to_string(getuid()) + "/" + InstanceName();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  MakeDirs(dir);
  return dir;
}

}  // namespace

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
