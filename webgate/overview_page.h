// overview.qrl: the supervision PC's page listing every mirrored equipment.
//
// The template (www/overview.html) holds one block between "<!--equipment-->" and
// "<!--/equipment-->", repeated for each equipment in prefix order. Inside it the fields name the
// equipment's variables without its prefix (%%.1f:Humid_V%%, %%PWRSTATE%%: they read the mirrors
// 0001.Humid_V...), {PREFIX} stands for the prefix and {LINK} for the address of the equipment's
// own pages. The rest of the template is filled as any page.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "webgate/template_fill.h"

namespace webgate {

struct EquipmentEntry {
  std::string prefix;
  std::string link;  // "" when none is known: the link leads back to the overview
};

// The prefixes of the mirrors among the names, sorted, each once. Only prefixes made of the
// characters of a computer name (letters, digits, '-', '_', '.') count: they go into the page
// as they are.
std::vector<std::string> MirrorPrefixes(const std::vector<std::string>& names);

// A link is kept only when it is an http:// or https:// address (never script).
bool AcceptableLink(std::string_view link);

std::string FillOverview(std::string_view tmpl, const std::vector<EquipmentEntry>& equipment,
                         VariableSource& vars);

}  // namespace webgate
