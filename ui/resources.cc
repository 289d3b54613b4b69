#include "ui/resources.h"

#include <cstdlib>

#include "platform/shared_library.h"
#include "ui/message_box.h"

namespace ui {

std::unique_ptr<ResourceModule> ResourceModule::Load(std::string_view path, std::string* error) {
  std::unique_ptr<plat::SharedLibrary> library = plat::SharedLibrary::Load(path, error);
  if (!library) return nullptr;
  using Fill = void (*)(ResourceSet&);
  auto fill = reinterpret_cast<Fill>(library->Symbol("QrFillResources"));
  if (!fill) {
    if (error) *error = std::string(path) + ": not a resource library";
    return nullptr;
  }
  std::unique_ptr<ResourceModule> m(new ResourceModule);
  m->path_ = std::string(path);
  m->library_ = std::move(library);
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
