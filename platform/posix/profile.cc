#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/files.h"
#include "platform/profile_text.h"

namespace plat {
namespace {

std::string FolderOf(std::string_view file) {
  std::string p = NativePath(file);
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

// Read, edit and replace the file under an exclusive lock on its folder, so that two writers
// (threads or processes) never lose each other's changes. edit gives nullopt to refuse.
bool EditFile(std::string_view file, const std::function<std::optional<std::string>(const std::string&)>& edit) {
  int dir = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  while (flock(dir, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(dir);
      return false;
    }
  }
  std::optional<std::string> old = ReadWholeFile(file);
  bool exists = FileExists(file);
  bool ok = false;
  if (old || !exists) {
    std::string text = old.value_or("");
    std::optional<std::string> updated = edit(text);
    ok = updated && (*updated == text || WriteFileAtomic(file, *updated));
  }
  close(dir);  // releases the lock
  return ok;
}

bool SyncPath(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::string GetProfileString(std::string_view file, std::string_view section,
                             std::string_view key, std::string_view def) {
  std::optional<std::string> text = ReadWholeFile(file);
  std::optional<std::string> v = text ? profile_text::Lookup(*text, section, key) : std::nullopt;
  return v ? *v : std::string(def);
}

int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int def) {
  std::optional<std::string> text = ReadWholeFile(file);
  std::optional<std::string> v = text ? profile_text::Lookup(*text, section, key) : std::nullopt;
  return v ? profile_text::LeadingInt(*v, def) : def;
}

bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value) {
  return EditFile(file, [&](const std::string& text) {
    return profile_text::SetKey(text, section, key, value);
  });
}

bool DeleteProfileSection(std::string_view file, std::string_view section) {
  return EditFile(file, [&](const std::string& text) {
    return std::optional<std::string>(profile_text::DeleteSection(text, section));
  });
}

std::vector<std::string> GetProfileSectionNames(std::string_view file) {
  std::optional<std::string> text = ReadWholeFile(file);
  return text ? profile_text::SectionNames(*text) : std::vector<std::string>{};
}

std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section) {
  std::optional<std::string> text = ReadWholeFile(file);
  return text ? profile_text::Keys(*text, section) : std::vector<std::string>{};
}

// Each write is already synced before its rename; this makes the renames durable as well.
bool FlushProfile(std::string_view file) {
  std::string p = NativePath(file);
  if (FileExists(p) && !SyncPath(p, O_RDONLY)) return false;
  return SyncPath(FolderOf(file), O_RDONLY | O_DIRECTORY);
}

}  // namespace plat
