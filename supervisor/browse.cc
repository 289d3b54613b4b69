#include "supervisor/browse.h"

#include "platform/codepage.h"
#include "platform/profile.h"

namespace supervisor {
namespace {

constexpr const char* kSection = "Network";

std::vector<std::string> Words(const std::string& list) {
  std::vector<std::string> out;
  std::string w;
  for (char c : list + ",") {
    if (c == ',' || c == ' ' || c == '\t' || c == ';') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

class Configured : public BrowseProvider {
 public:
  explicit Configured(std::string file) : file_(std::move(file)) {}
  bool Serves(const std::string& p) const override {
    return p.empty() || plat::Cp1252EqualNoCase(p, kWindowsNetwork);
  }
  std::vector<NetResource> Enumerate(const NetResource* container) const override {
    std::vector<std::string> groups = plat::GetProfileKeys(file_, kSection);
    std::vector<NetResource> out;
    if (!container) {
      for (const std::string& g : groups) out.push_back({g, kWindowsNetwork, true});
      return out;
    }
    if (container->remoteName.rfind("\\\\", 0) == 0) return out;  // a computer: no containers
    for (const std::string& w : Words(plat::GetProfileString(file_, kSection, container->remoteName, ""))) {
      bool group = false;
      for (const std::string& g : groups) group = group || plat::Cp1252EqualNoCase(g, w);
      std::string name = w.rfind("\\\\", 0) == 0 ? w.substr(2) : w;
      out.push_back({group ? name : "\\\\" + name, kWindowsNetwork, true});
    }
    return out;
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<BrowseProvider> ConfiguredProvider(const std::string& settingsFile) {
  return std::make_unique<Configured>(settingsFile);
}

std::vector<NetResource> Browser::Enumerate(const NetResource* container) const {
  std::vector<NetResource> out;
  for (const auto& p : providers_) {
    if (container && !p->Serves(container->provider)) continue;
    std::vector<NetResource> part = p->Enumerate(container);
    out.insert(out.end(), part.begin(), part.end());
    if (container) break;
  }
  return out;
}

}  // namespace supervisor
