#include "platform/shared_library.h"

#include <dlfcn.h>

namespace plat {

std::unique_ptr<SharedLibrary> SharedLibrary::Load(std::string_view path, std::string* error) {
  std::string p(path);
  if (p.find('/') == std::string::npos) p = "./" + p;
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    if (error) *error = dlerror();
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(h));
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace plat
