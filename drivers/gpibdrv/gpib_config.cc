#include "drivers/gpibdrv/gpib_config.h"

#include "chanmgr/chanmgr.h"
#include "platform/profile.h"

namespace gpibdrv {

const char* const kTimeoutTexts[kTimeoutCodes] = {
    "aucun", "10us", "30us", "100us", "300us", "1ms",  "3ms", "10ms",
    "30ms",  "100ms", "300ms", "1s",   "3s",    "10s", "30s"};

std::string ConfigFile() { return std::string(GetPath(7)) + "QR_GPIBDRV.inf"; }

void ReadGpibConfig(const std::string& file, GpibConfig* cfg) {
  int adresse = plat::GetProfileInt(file, "Config", "Adresse", kOwnAddress);
  if (adresse < kOwnAddress) cfg->adresse = adresse;
  cfg->timeOut = plat::GetProfileInt(file, "Config", "TimeOut", 11);
  cfg->eos1 = static_cast<uint8_t>(plat::GetProfileInt(file, "Config", "EOS1", 13));
  cfg->eos2 = static_cast<uint8_t>(plat::GetProfileInt(file, "Config", "EOS2", 10));
  cfg->eoi = plat::GetProfileInt(file, "Config", "EOI", 1) != 0;
}

bool WriteGpibConfig(const std::string& file, const GpibConfig& cfg) {
  const std::pair<const char*, int> keys[] = {{"Adresse", cfg.adresse}, {"TimeOut", cfg.timeOut},
                                              {"EOS1", cfg.eos1},       {"EOS2", cfg.eos2},
                                              {"EOI", cfg.eoi ? 1 : 0}};
  bool ok = true;
  for (auto [key, value] : keys) ok = plat::WriteProfileString(file, "Config", key, std::to_string(value)) && ok;
  return ok;
}

void ApplyGpibConfig(gpib::Library& lib, int board, const GpibConfig& cfg) {
  lib.ibonl(board, 1);
  lib.ibconfig(board, gpib::IbcPAD, cfg.adresse);
  lib.ibconfig(board, gpib::IbcTMO, cfg.timeOut);
  lib.ibconfig(board, gpib::IbcEOT, 1);
  lib.ibconfig(board, gpib::IbcEOSwrt, cfg.eoi ? 0 : 1);
}

}  // namespace gpibdrv
