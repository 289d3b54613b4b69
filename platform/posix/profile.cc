#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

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
bool EditFile(std::string_view file,
              const std::function<std::optional<std::string>(const std::string&)>& edit) {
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

// Reads see the file as it is on disk, but a program reading hundreds of keys should not
// read and parse the file for each: the index of each file's last version is kept while the
// file's identity (inode, size, times) stays the same. Times have a coarse tick, so a version
// cached less than kRacySeconds after its last change could still change unseen within the
// same tick: such an entry is trusted only after its bytes compare equal (as git does).
constexpr int64_t kRacySeconds = 2;

struct Identity {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime, ctime;
  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct Cached {
  Identity id;
  bool racy;
  std::string text;
  std::shared_ptr<const profile_text::Index> index;
};

bool Racy(const Identity& id) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - std::max(id.mtime.tv_sec, id.ctime.tv_sec) < kRacySeconds;
}

std::shared_ptr<const profile_text::Index> LoadIndex(std::string_view file) {
  static std::mutex mu;
  static auto& cache = *new std::unordered_map<std::string, Cached>;  // kept for the process life
  std::string path = NativePath(file);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  Identity id{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  std::unique_lock<std::mutex> lock(mu);
  auto it = cache.find(path);
  bool known = it != cache.end() && it->second.id == id;
  if (known && !it->second.racy) return it->second.index;
  lock.unlock();
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return nullptr;
  lock.lock();
  it = cache.find(path);
  if (it != cache.end() && it->second.id == id && it->second.text == *text) {
    it->second.racy = Racy(id);
    return it->second.index;
  }
  auto index = std::make_shared<const profile_text::Index>(*text);
  if (cache.size() >= 64) cache.clear();
  cache[path] = Cached{id, Racy(id), std::move(*text), index};
  return index;
}

bool SyncPath(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view def) {
  auto index = LoadIndex(file);
  std::optional<std::string> v = index ? index->Lookup(section, key) : std::nullopt;
  return v ? *v : std::string(def);
}

int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int def) {
  auto index = LoadIndex(file);
  std::optional<std::string> v = index ? index->Lookup(section, key) : std::nullopt;
  return v ? profile_text::LeadingInt(*v, def) : def;
}

bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value) {
  return EditFile(file,
                  [&](const std::string& text) { return profile_text::SetKey(text, section, key, value); });
}

bool WriteProfileStrings(std::string_view file, const std::vector<ProfileEntry>& entries) {
  return EditFile(file, [&](const std::string& text) {
    std::optional<std::string> out = text;
    for (const ProfileEntry& e : entries) {
      std::optional<std::string_view> value;
      if (e.value) value = *e.value;
      out = profile_text::SetKey(*out, e.section, e.key, value);
      if (!out) break;
    }
    return out;
  });
}

bool DeleteProfileSection(std::string_view file, std::string_view section) {
  return EditFile(file, [&](const std::string& text) {
    return std::optional<std::string>(profile_text::DeleteSection(text, section));
  });
}

std::vector<std::string> GetProfileSectionNames(std::string_view file) {
  auto index = LoadIndex(file);
  return index ? index->SectionNames() : std::vector<std::string>{};
}

std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section) {
  auto index = LoadIndex(file);
  return index ? index->Keys(section) : std::vector<std::string>{};
}

// Each write is already synced before its rename; this makes the renames durable as well.
bool FlushProfile(std::string_view file) {
  std::string p = NativePath(file);
  if (FileExists(p) && !SyncPath(p, O_RDONLY)) return false;
  return SyncPath(FolderOf(file), O_RDONLY | O_DIRECTORY);
}

}  // namespace plat
