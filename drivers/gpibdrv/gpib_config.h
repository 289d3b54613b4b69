// The board's settings: the configuration file "QR_GPIBDRV.inf" in the drivers' folder (one
// file for every instance), and how they go to the board.
#pragma once
#include <cstdint>
#include <string>

#include "hw/gpib/gpib.h"

namespace gpibdrv {

// An address of this value or more stands for the board's own address.
constexpr int32_t kOwnAddress = 255;
constexpr int kTimeoutCodes = 15;

struct GpibConfig {
  int32_t adresse = kOwnAddress;  // primary address
  int32_t timeOut = 11;           // time-out code, 11 = 1 s
  uint8_t eos1 = 13;              // first end-of-string byte
  uint8_t eos2 = 10;              // second one; 0: not used
  bool eoi = true;                // EOI mode; false: EOS mode
};

// The dialog's texts of the time-out codes 0 to 14, in code order.
extern const char* const kTimeoutTexts[kTimeoutCodes];

// GetPath(7) followed by "QR_GPIBDRV.inf".
std::string ConfigFile();

// Section "Config": TimeOut, EOS1, EOS2 and EOI replace cfg's values (absent keys give 11, 13,
// 10 and 1); Adresse replaces cfg->adresse only when below kOwnAddress, so that without it the
// address the board reported stays.
void ReadGpibConfig(const std::string& file, GpibConfig* cfg);
// Writes the five keys, each with "%i". false when the file cannot be written.
bool WriteGpibConfig(const std::string& file, const GpibConfig& cfg);

// Online (every board setting back to its own), then address, time-out, EOI with the last byte
// of every write, and EOI with the end-of-string byte in EOS mode. Results are not examined.
void ApplyGpibConfig(gpib::Library& lib, int board, const GpibConfig& cfg);

}  // namespace gpibdrv
