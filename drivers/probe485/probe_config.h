// The probe bus settings file, QR_Probe485.ini in the driver files' folder (GetPath(7)): the port
// and timing keys of section "Config" and one line per probe in section "Data" (L0 to L31, each
// "address,temperature name,humidity name"). Sections and keys are matched without case; when the
// file is missing the driver writes its default text and reads that back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace probe485 {

inline constexpr const char* kConfigFileName = "QR_Probe485.ini";
constexpr int kMaxProbes = 32;
constexpr size_t kMaxVariableName = 29;  // longer names are cut
constexpr size_t kMaxModeText = 79;
constexpr size_t kMaxDataValue = 99;     // a data line is read into 100 bytes

// The "Config" keys, with the values used when a key is absent.
struct BusSettings {
  std::string mode = "COM2:19200,N,8,1";  // the port settings text
  int maxErreurs = 3;                     // consecutive failed queries before the error state
  int baseAcqTime = 3;                    // s between two queries of a working probe
  int retryTime = 30;                     // s between two queries of a probe in error
  int idleTime = 50;                      // ms after each query and between attempts
  int readIntervalTimeout = 50;           // ms between two characters: the end of an answer
  int readTotalTimeoutConstant = 400;     // ms for a whole answer
};

// One accepted "Data" line; an empty name means no variable for that measurement.
struct ProbeLine {
  int address = 0;
  std::string temperatureName;
  std::string humidityName;
};

struct ProbeConfig {
  BusSettings bus;
  std::vector<ProbeLine> probes;  // at most kMaxProbes, in key order
};

// The file the driver writes when there is none (cp1252, LF line ends).
std::string_view DefaultFileText();

// One "Data" value: the address (the decimal number at its start), then the two names as
// written between the commas (blanks kept), each cut to kMaxVariableName. false for a value
// without two commas.
bool ParseDataLine(std::string_view value, ProbeLine* out);

// Reads the file at path (the keys of both sections).
ProbeConfig ReadConfig(const std::string& path);

// Writes the default text at path when no file is there. false when it was missing and could
// not be written.
bool EnsureConfigFile(const std::string& path);

}  // namespace probe485
