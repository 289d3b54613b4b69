// The linux-gpib backend: libgpib is opened with dlopen at the first ibfind, so that nothing is
// needed at build time and a machine without it simply has no board.
#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "hw/gpib/backends.h"

namespace gpib::detail {
namespace {

struct Calls {
  int (*ibfind)(const char*);
  int (*ibrsc)(int, int);
  int (*ibask)(int, int, int*);
  int (*ibonl)(int, int);
  int (*ibconfig)(int, int, int);
  int (*ibwait)(int, int);
  int (*ibeos)(int, int);
  int (*ibrd)(int, void*, long);
  int (*ibwrt)(int, const void*, long);
  // The thread's own copies of ibsta, iberr and ibcntl: two threads of a driver use the board.
  int (*ThreadIbsta)();
  int (*ThreadIberr)();
  long (*ThreadIbcntl)();
};

template <class F>
bool Find(void* handle, const char* name, F* out, std::string* missing) {
  *out = reinterpret_cast<F>(dlsym(handle, name));
  if (!*out && missing->empty()) *missing = name;
  return *out != nullptr;
}

class LinuxGpibLibrary : public ThreadStatusLibrary {
 public:
  explicit LinuxGpibLibrary(std::string file) : file_(std::move(file)) {}

  int ibfind(const char* name) override {
    if (!Loaded()) {
      Fail(EDVR);
      return -1;
    }
    int ud = calls_.ibfind(name);
    Keep(ud < 0 ? ERR : calls_.ThreadIbsta());
    return ud;
  }
  int ibrsc(int ud, int v) override { return loaded_ ? Keep(calls_.ibrsc(ud, v)) : Fail(EDVR); }
  int ibask(int ud, int option, int* value) override {
    return loaded_ ? Keep(calls_.ibask(ud, option, value)) : Fail(EDVR);
  }
  int ibonl(int ud, int v) override { return loaded_ ? Keep(calls_.ibonl(ud, v)) : Fail(EDVR); }
  int ibconfig(int ud, int option, int value) override {
    return loaded_ ? Keep(calls_.ibconfig(ud, option, value)) : Fail(EDVR);
  }
  int ibwait(int ud, int mask) override { return loaded_ ? Keep(calls_.ibwait(ud, mask)) : Fail(EDVR); }
  int ibeos(int ud, int v) override { return loaded_ ? Keep(calls_.ibeos(ud, v)) : Fail(EDVR); }
  int ibrd(int ud, void* buffer, long count) override {
    return loaded_ ? Keep(calls_.ibrd(ud, buffer, count)) : Fail(EDVR);
  }
  int ibwrt(int ud, const void* data, long count) override {
    return loaded_ ? Keep(calls_.ibwrt(ud, data, count)) : Fail(EDVR);
  }

 private:
  int Keep(int sta) { return Record(sta, calls_.ThreadIberr(), calls_.ThreadIbcntl()); }

  // Opens the library once; a library that is missing or lacks a call is told about once.
  bool Loaded() {
    std::call_once(once_, [this] {
      void* h = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!h) {
        const char* why = dlerror();
        TellProblem("linux-gpib is not installed (" + std::string(why ? why : file_) + "): no board");
        return;
      }
      std::string missing;
      // Every call is looked for, so that the message names all the missing ones.
      bool all = true;
      auto need = [&](const char* name, auto* slot) { all = Find(h, name, slot, &missing) && all; };
      need("ibfind", &calls_.ibfind);
      need("ibrsc", &calls_.ibrsc);
      need("ibask", &calls_.ibask);
      need("ibonl", &calls_.ibonl);
      need("ibconfig", &calls_.ibconfig);
      need("ibwait", &calls_.ibwait);
      need("ibeos", &calls_.ibeos);
      need("ibrd", &calls_.ibrd);
      need("ibwrt", &calls_.ibwrt);
      need("ThreadIbsta", &calls_.ThreadIbsta);
      need("ThreadIberr", &calls_.ThreadIberr);
      need("ThreadIbcntl", &calls_.ThreadIbcntl);
      if (!all) {
        TellProblem(file_ + " is not a usable linux-gpib library (no " + missing + "): no board");
        dlclose(h);
        return;
      }
      loaded_ = true;  // the library stays loaded to the process's end
    });
    return loaded_;
  }

  std::string file_;
  std::once_flag once_;
  std::atomic<bool> loaded_{false};  // set once, after calls_ is complete
  Calls calls_{};
};

}  // namespace

std::unique_ptr<Library> MakeLinuxGpib(std::string file) {
  return std::make_unique<LinuxGpibLibrary>(std::move(file));
}

}  // namespace gpib::detail
