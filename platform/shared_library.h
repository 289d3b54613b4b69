// Shared objects loaded while the program runs (resource libraries, optional vendor libraries),
// the stand-in for LoadLibrary / GetProcAddress / FreeLibrary.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class SharedLibrary {
 public:
  // Loads the file at path (a bare name is a file of the current folder, never a search of the
  // system's library path), resolving every symbol now. nullptr, with *error (if given) saying
  // why, when it does not load.
  static std::unique_ptr<SharedLibrary> Load(std::string_view path, std::string* error = nullptr);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol, nullptr when it has none of that name.
  void* Symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace plat
