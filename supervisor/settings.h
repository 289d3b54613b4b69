// The supervisor's settings ("Raredurodav_Setup.ini", read once at start) and the rules that
// turn them into equipment: prefixes and the lists of mirrored names.
#pragma once
#include <string>
#include <vector>

#include "supervisor/share_map.h"

namespace supervisor {

constexpr const char* kSettingsFile = "Raredurodav_Setup.ini";
constexpr int kMaxEquipment = 128;
constexpr int kMaxGroups = 16;
constexpr int kMaxNames = 96;  // mirrored names of one equipment, the two fixed ones included
constexpr int kMaxConfiguredNames = 94;
constexpr size_t kMaxSettingText = 199;
constexpr size_t kMaxVarName = 24;
constexpr const char* kWarningMsg = "WarningMsg";
constexpr const char* kConnexions = "_Connexions_";

struct Group {
  std::string name;      // a workgroup, domain or provider container
  std::string provider;  // the network provider that lists it
};

struct StaticEquipment {
  std::string pc;
  std::string prefix;              // as stored: up to 4 characters, then "." when it has 4
  std::vector<std::string> names;  // mirrored names, the two fixed ones last
};

struct Settings {
  bool dynamic = true;      // [General] ModeDyn
  bool highQual = true;     // [General] HighQualBitmaps
  bool netOptimize = true;  // [General] NetOptimize
  bool localSystem = true;  // [General] LocalSystem
  std::vector<Group> groups;
  std::vector<std::string> common;  // [VarCommon] var1..var96
  std::vector<StaticEquipment> equipment;
  std::string file;  // the settings file itself: the browse lists live in it too
  ShareMap shares;
};

// Reads the file (a missing file gives every default: dynamic mode, no groups, no names).
Settings LoadSettingsFile(const std::string& path);

// The static prefix: the prefix key (at most 4 characters), else the first 4 characters of the
// computer name; a prefix of 4 characters is followed by '.' ("CHAM."), a shorter one stands
// alone ("AB").
std::string StaticPrefix(const std::string& prefixKey, const std::string& pc);
// The dynamic prefix of a slot: "%04i." of slot + 1.
std::string DynamicPrefix(int slot);
// The mirrored names: own names, then the common names not yet listed (without case), at most
// 94 in all, then "WarningMsg" and "_Connexions_".
std::vector<std::string> MirroredNames(const std::vector<std::string>& own,
                                       const std::vector<std::string>& common);
// "%sCommand" with the prefix.
std::string CommandName(const std::string& prefix);

}  // namespace supervisor
