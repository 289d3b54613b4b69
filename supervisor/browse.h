// Network browsing: containers (the network's root, providers, domains, workgroups) and the
// computers below them, as the scan walks them.
//
// A provider answers for the containers given with its name. The configured provider, under
// the names "Microsoft Windows Network" (the provider that settings written for Windows name)
// or an empty provider, reads the [Network] section of the settings file: each key is a group,
// its value the computers (and groups) below it, separated by commas or blanks:
//   [Network]
//   LABO=PC1, PC2, PC3
// The root of the network lists every group of the section. Another provider (DNS-SD) plugs in
// through BrowseProvider and Browser::Add.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace supervisor {

// A network resource as WNetEnumResource gives it: a computer's remote name is "\\" and its
// name; a container's is its own name (no leading backslashes).
struct NetResource {
  std::string remoteName;
  std::string provider;
  bool container = true;
};

class BrowseProvider {
 public:
  virtual ~BrowseProvider() = default;
  // true when it answers for containers given with this provider name.
  virtual bool Serves(const std::string& provider) const = 0;
  // The entries below a container; the root when container is null.
  virtual std::vector<NetResource> Enumerate(const NetResource* container) const = 0;
};

constexpr const char* kWindowsNetwork = "Microsoft Windows Network";
std::unique_ptr<BrowseProvider> ConfiguredProvider(const std::string& settingsFile);

class Browser {
 public:
  void Add(std::unique_ptr<BrowseProvider> p) { providers_.push_back(std::move(p)); }
  // Entries below a container: from the provider it names (nothing when none serves it); the
  // root gathers every provider's root.
  std::vector<NetResource> Enumerate(const NetResource* container) const;

 private:
  std::vector<std::unique_ptr<BrowseProvider>> providers_;
};

}  // namespace supervisor
