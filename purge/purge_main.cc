// Purge FOLDER DAYS: takes the factory channels out of every recording of FOLDER created at least
// DAYS days ago, in place, and marks each as purged. No window; it runs and ends.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "purge/purge_path.h"

namespace {

constexpr char kUsage[] =
    "Usage: Purge FOLDER DAYS\n"
    "Takes the factory channels out of every recording (*.cyc) of FOLDER created at least DAYS\n"
    "whole days ago, in place, and marks it as purged so that it is never processed again.\n"
    "FOLDER ends with a path separator; DAYS is a whole number of days (0 or more).\n"
    "Files that are not recordings, already purged, or open in another program are left as\n"
    "they are. A purge interrupted by a crash or a power cut (a file named *.---) is finished\n"
    "by the next run. Exit code 0; 2 when DAYS is not a whole number.\n";

bool ParseDays(const char* text, long long& days) {
  errno = 0;
  char* end = nullptr;
  days = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && days >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 0;
  }
  long long days;
  if (!ParseDays(argv[2], days)) {
    std::fprintf(stderr, "Purge: DAYS must be a whole number of days, not \"%s\"\n", argv[2]);
    return 2;
  }
  purge::InstallPurgeCrashHandler();
  // A pause of its own at every step, for tests that interrupt a purge on purpose.
  const char* slow = std::getenv("QR_PURGE_PAUSE_MS");
  const auto pauseMs = static_cast<uint32_t>(slow ? std::max(0, std::atoi(slow)) : 0);
  const auto pause = [pauseMs] { plat::Sleep(pauseMs); };
  const plat::FileTime now = plat::SystemTimeAsFileTime();
  purge::PurgeFolder(
      argv[1], days, now, [&](const std::string& path) { return purge::PurgeFile(path, pause); },
      [&](const std::string& path) { return purge::ResumePurge(path, pause); },
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  return 0;
}
