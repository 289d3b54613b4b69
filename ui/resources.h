// Resource modules: the dialog templates, strings, bitmaps and icons of the program itself (the
// application module) or of a resource library. A resource library is a shared object, under
// whatever file name the program uses ("ShockresFR.dll"), whose C++ source fills a ResourceSet:
//
//   #include "ui/resources.h"
//   QR_RESOURCE_LIBRARY(r) {
//     r.AddDialog(1, ui::DialogTemplate{...});
//     r.AddString(100, "...");
//   }
//
// cmake/ui_resources.cmake builds one with qr_resource_library().
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shared_library.h"
#include "ui/dialog_template.h"

namespace ui {

class ResourceSet {
 public:
  void AddDialog(int id, DialogTemplate t) { dialogs_[id] = std::move(t); }
  void AddString(int id, std::string s) { strings_[id] = std::move(s); }
  void AddBitmap(int id, Bitmap b) { bitmaps_[id] = std::make_shared<const Bitmap>(std::move(b)); }
  void AddIcon(int id, Bitmap b) { icons_[id] = std::make_shared<const Bitmap>(std::move(b)); }

  const DialogTemplate* Dialog(int id) const {
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : &it->second;
  }
  std::optional<std::string> String(int id) const {
    auto it = strings_.find(id);
    if (it == strings_.end()) return std::nullopt;
    return it->second;
  }
  std::shared_ptr<const Bitmap> GetBitmap(int id) const { return Find(bitmaps_, id); }
  std::shared_ptr<const Bitmap> GetIcon(int id) const { return Find(icons_, id); }

 private:
  using Images = std::map<int, std::shared_ptr<const Bitmap>>;
  static std::shared_ptr<const Bitmap> Find(const Images& m, int id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
  }
  std::map<int, DialogTemplate> dialogs_;
  std::map<int, std::string> strings_;
  Images bitmaps_;
  Images icons_;
};

// The entry point a resource library exports.
#define QR_RESOURCE_LIBRARY(set)                                                \
  extern "C" __attribute__((visibility("default"))) void QrFillResources(      \
      ::ui::ResourceSet& set)

class ResourceModule {
 public:
  // Loads the resource library at path (the exact file name). nullptr when it is missing or is
  // not a resource library; *error (if given) then says why.
  static std::unique_ptr<ResourceModule> Load(std::string_view path, std::string* error = nullptr);
  // Loads it or ends the process: a stop box "Cannot load the resource module <path>" and exit
  // code 1, for programs whose library must load.
  static std::unique_ptr<ResourceModule> LoadOrExit(std::string_view path);

  ~ResourceModule();
  const ResourceSet& Resources() const { return set_; }
  ResourceSet& Resources() { return set_; }
  const std::string& Path() const { return path_; }

 private:
  friend ResourceModule& AppModule();
  ResourceModule() = default;
  // First, so that it is let go last: what the library filled in may point into it.
  std::unique_ptr<plat::SharedLibrary> library_;
  ResourceSet set_;
  std::string path_;
};

// The program's own resources (its bitmaps, icons and built-in templates), filled at start.
ResourceModule& AppModule();

}  // namespace ui
