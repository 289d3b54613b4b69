#include "drivers/probe485/probe_config.h"

#include <climits>

#include "platform/files.h"
#include "platform/profile.h"

namespace probe485 {
namespace {

// Written when the file is missing; the comments of lines 3 and 6 name other defaults than the
// ones used for absent keys, and stay as they are.
constexpr std::string_view kDefaultFile =
    "[CONFIG]\n"
    "Mode = COM1: baud=19200 parity=n data=8 stop=1\n"
    "Max_Erreurs = 3\t\t// Nombre d'erreurs de com. cons\xE9" "cutives avant de mettre les variables en erreur [d\xE9" "faut:2]\n"
    "Base_Acq_Time = 3\t// Temps de cycle (secondes): mesures actualis\xE9" "es toutes les Base_Acq_Time secondes [d\xE9" "faut:3]\n"
    "Retry_Time = 30\t\t// Tentatives toutes les Retry_Time secondes sur Vaisala en erreur [d\xE9" "faut:30]\n"
    "Idle_Time = 50\t   // d\xE9" "lai minimum entre deux acquisitions (en mS) - si problemes de communication [d\xE9" "faut:250] - avec Moxa ethernet 50 est OK\n"
    "ReadIntervalTimeout = 50\t\t// Temps max (mS) entre deux caracteres - d\xE9" "tection fin transmission\n"
    "ReadTotalTimeoutConstant = 400\t // TimeOUt global (mS) sur la r\xE9" "ponse du Vaisala\n"
    "\n"
    "[DATA]\n"
    "// Lx = vaisala_adress , NomVarTemperature, NomVarHumidite\n"
    "// Si un NomVar est vide, la variable ne sera pas cr\xE9\xE9" "e (L1 = 0,,Hum ne cr\xE9" "e pas de var. temperature)\n"
    "L0=0,T0,H0\n";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal number at the start of the text as atoi reads it: blanks, a sign, digits; 0
// without digits, limited to the int range.
int LeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (n <= INT_MAX) n = n * 10 + (s[i] - '0');
  if (n > INT_MAX) n = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  return static_cast<int>(negative ? -n : n);
}

std::string Name(std::string_view field) { return std::string(field.substr(0, kMaxVariableName)); }

}  // namespace

std::string_view DefaultFileText() { return kDefaultFile; }

bool ParseDataLine(std::string_view value, ProbeLine* out) {
  size_t first = value.find(',');
  if (first == std::string_view::npos) return false;
  size_t second = value.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  out->address = LeadingInt(value.substr(0, first));
  out->temperatureName = Name(value.substr(first + 1, second - first - 1));
  out->humidityName = Name(value.substr(second + 1));
  return true;
}

ProbeConfig ReadConfig(const std::string& path) {
  ProbeConfig c;
  BusSettings& b = c.bus;
  b.mode = plat::GetProfileString(path, "Config", "Mode", b.mode).substr(0, kMaxModeText);
  b.maxErreurs = plat::GetProfileInt(path, "Config", "Max_Erreurs", b.maxErreurs);
  b.baseAcqTime = plat::GetProfileInt(path, "Config", "Base_Acq_Time", b.baseAcqTime);
  b.retryTime = plat::GetProfileInt(path, "Config", "Retry_Time", b.retryTime);
  b.idleTime = plat::GetProfileInt(path, "Config", "Idle_Time", b.idleTime);
  b.readIntervalTimeout = plat::GetProfileInt(path, "Config", "ReadIntervalTimeout", b.readIntervalTimeout);
  b.readTotalTimeoutConstant =
      plat::GetProfileInt(path, "Config", "ReadTotalTimeoutConstant", b.readTotalTimeoutConstant);
  for (int i = 0; i < kMaxProbes; ++i) {
    std::string value = plat::GetProfileString(path, "Data", "L" + std::to_string(i), "");
    if (value.empty()) break;  // the list ends at the first absent or empty key
    ProbeLine line;
    if (ParseDataLine(std::string_view(value).substr(0, kMaxDataValue), &line)) c.probes.push_back(line);
  }
  return c;
}

bool EnsureConfigFile(const std::string& path) {
  if (plat::FileExists(path)) return true;
  return plat::WriteFileAtomic(path, kDefaultFile);
}

}  // namespace probe485
