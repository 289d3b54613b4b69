// The line's configuration: its address (Mode), the framing rule and the terminator of sent
// texts, as the per-instance file "QR_raw232.inf" ("QR_raw232_<session>.inf" for a second
// instance) in the driver files' folder holds them, section [Config]:
//   Mode=COM1:9600,N,8,1      or 192.0.2.10:4001; empty: scan COM1 to COM4 at 9600,N,8,1
//   Message=50,20             Tt (ms), Nc (characters) of timed framing; 0,0 none
//   Eot_Reply=0               terminator of sent texts in CR/LF framing: 0 CR LF, 1 CR, else LF
//   EnableEOT=1               CR/LF framing (only with Message 0,0)
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace raw232 {

constexpr size_t kMaxMode = 199;

struct LineConfig {
  std::string mode;
  int32_t tt = 0;
  int32_t nc = 0;
  int32_t eotReply = 0;
  bool crlf = false;  // CR/LF framing
};

// A Mode is TCP/IP when the decimal number at its start is not zero ("192.0.2.10:4001").
bool IsTcpMode(std::string_view mode);

// "QR_raw232.inf" for session 0, "QR_raw232_%i.inf" for the others, in folder (ends with '/').
std::string ConfigFilePath(std::string_view folder, int sessionIndex);

// The file's configuration. Without "EnableEOT" CR/LF framing is on for a serial Mode with
// Tt = Nc = 0; with it, when its value is not 0 and Tt = Nc = 0.
LineConfig ReadLineConfig(std::string_view path);
// Writes the four keys; false when the file cannot be written.
bool WriteLineConfig(std::string_view path, const LineConfig& config);

// The terminator appended to sent texts in CR/LF framing.
std::string_view Terminator(int32_t eotReply);

}  // namespace raw232
