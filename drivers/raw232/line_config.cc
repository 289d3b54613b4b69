#include "drivers/raw232/line_config.h"

#include "platform/profile.h"
#include "platform/profile_text.h"

namespace raw232 {
namespace {

constexpr const char* kSection = "Config";
constexpr int kAbsent = 2;  // "EnableEOT" as read when the key is missing
constexpr size_t kMessageRoom = 39;

int Atoi(std::string_view text) { return plat::profile_text::LeadingInt(text, 0); }

// "Tt,Nc"; a value without a comma gives 0 and 0.
void ParseMessage(std::string_view text, LineConfig* c) {
  text = text.substr(0, kMessageRoom);
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return;
  c->tt = Atoi(text.substr(0, comma));
  c->nc = Atoi(text.substr(comma + 1));
}

}  // namespace

bool IsTcpMode(std::string_view mode) { return Atoi(mode) != 0; }

std::string ConfigFilePath(std::string_view folder, int sessionIndex) {
  std::string name = sessionIndex == 0 ? "QR_raw232.inf" : "QR_raw232_" + std::to_string(sessionIndex) + ".inf";
  return std::string(folder) + name;
}

LineConfig ReadLineConfig(std::string_view path) {
  LineConfig c;
  c.mode = plat::GetProfileString(path, kSection, "Mode", "").substr(0, kMaxMode);
  ParseMessage(plat::GetProfileString(path, kSection, "Message", ""), &c);
  c.eotReply = plat::GetProfileInt(path, kSection, "Eot_Reply", 0);
  int enable = plat::GetProfileInt(path, kSection, "EnableEOT", kAbsent);
  bool untimed = c.tt == 0 && c.nc == 0;
  c.crlf = untimed && (enable == kAbsent ? !IsTcpMode(c.mode) : enable != 0);
  return c;
}

bool WriteLineConfig(std::string_view path, const LineConfig& c) {
  std::string message = std::to_string(c.tt) + "," + std::to_string(c.nc);
  bool ok = plat::WriteProfileString(path, kSection, "Mode", c.mode);
  ok = plat::WriteProfileString(path, kSection, "Message", message) && ok;
  ok = plat::WriteProfileString(path, kSection, "Eot_Reply", std::to_string(c.eotReply)) && ok;
  return plat::WriteProfileString(path, kSection, "EnableEOT", c.crlf ? "1" : "0") && ok;
}

std::string_view Terminator(int32_t eotReply) {
  if (eotReply == 0) return "\r\n";
  return eotReply == 1 ? "\r" : "\n";
}

}  // namespace raw232
