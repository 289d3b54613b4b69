#include "ui/resources.h"

#include <dlfcn.h>

#include <cstdlib>

#include "ui/message_box.h"

namespace ui {

std::unique_ptr<ResourceModule> ResourceModule::Load(std::string_view path, std::string* error) {
  std::string p(path);
  // dlopen would search the library path for a bare name; a resource library is a file.
  if (p.find('/') == std::string::npos) p = "./" + p;
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    if (error) *error = dlerror();
    return nullptr;
  }
  using Fill = void (*)(ResourceSet&);
  auto fill = reinterpret_cast<Fill>(dlsym(h, "QrFillResources"));
  if (!fill) {
    if (error) *error = p + ": not a resource library";
    dlclose(h);
    return nullptr;
  }
  std::unique_ptr<ResourceModule> m(new ResourceModule);
  m->path_ = std::string(path);
  m->handle_ = h;
  fill(m->set_);
  return m;
}

std::unique_ptr<ResourceModule> ResourceModule::LoadOrExit(std::string_view path) {
  std::string error;
  auto m = Load(path, &error);
  if (m) return m;
  MessageBox(nullptr, "Cannot load the resource module " + std::string(path) + "\n" + error,
             "Error", mb::IconStop | mb::Topmost);
  std::exit(1);
}

// The library stays mapped: its templates' texts were made by its code, and a program keeps
// its resource module to the end anyway.
ResourceModule::~ResourceModule() = default;

ResourceModule& AppModule() {
  static ResourceModule* app = new ResourceModule;
  return *app;
}

}  // namespace ui
