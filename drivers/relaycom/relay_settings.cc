#include "drivers/relaycom/relay_settings.h"

#include "platform/profile.h"

namespace relaycom {
namespace {

constexpr const char* kSection = "Config";

struct Key {
  const char* name;
  int32_t RelayTiming::*field;
};
constexpr Key kKeys[] = {{"TimeOutReply", &RelayTiming::timeOutReply},
                         {"MaxErrTrame", &RelayTiming::maxErrTrame},
                         {"CountRetry", &RelayTiming::countRetry},
                         {"SpeedRequest", &RelayTiming::speedRequest}};

}  // namespace

std::string RelayConfigPath(std::string_view folder) { return std::string(folder) + "QR_RELAYCOM.INF"; }

RelayTiming ReadRelayTiming(std::string_view path) {
  RelayTiming t;
  bool complete = true;
  for (const Key& k : kKeys) {
    t.*k.field = plat::GetProfileInt(path, kSection, k.name, -1);
    complete = complete && t.*k.field >= 0;
  }
  if (complete) return t;
  t = RelayTiming{};
  for (const Key& k : kKeys) plat::WriteProfileString(path, kSection, k.name, std::to_string(t.*k.field));
  return t;
}

}  // namespace relaycom
