#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/codepage.h"

namespace plat {
namespace {

struct LcidName {
  uint32_t lcid;
  const char* name;
};

// The first entry of a language is its main locale.
constexpr LcidName kLcids[] = {
    {1033, "en_US"}, {2057, "en_GB"}, {3081, "en_AU"}, {4105, "en_CA"}, {6153, "en_IE"}, {1036, "fr_FR"},
    {2060, "fr_BE"}, {3084, "fr_CA"}, {4108, "fr_CH"}, {5132, "fr_LU"}, {1031, "de_DE"}, {2055, "de_CH"},
    {3079, "de_AT"}, {4103, "de_LU"}, {1040, "it_IT"}, {2064, "it_CH"}, {1034, "es_ES"}, {3082, "es_ES"},
    {2058, "es_MX"}, {1043, "nl_NL"}, {2067, "nl_BE"}, {2070, "pt_PT"}, {1046, "pt_BR"}, {1030, "da_DK"},
    {1053, "sv_SE"}, {1044, "nb_NO"}, {1035, "fi_FI"}, {1045, "pl_PL"}, {1029, "cs_CZ"}, {1051, "sk_SK"},
    {1038, "hu_HU"}, {1048, "ro_RO"}, {1050, "hr_HR"}, {1060, "sl_SI"}, {1032, "el_GR"}, {1055, "tr_TR"},
    {1049, "ru_RU"}, {1058, "uk_UA"}, {1041, "ja_JP"}, {1042, "ko_KR"}, {2052, "zh_CN"}, {1028, "zh_TW"},
};

constexpr uint32_t kDefaultLcid = 1033;

// "fr_FR.UTF-8@euro" -> "fr_FR"; "fr" stays "fr".
std::string_view LocaleStem(std::string_view name) {
  size_t cut = name.find_first_of(".@");
  return name.substr(0, cut);
}

std::string_view LanguageOf(std::string_view name) {
  std::string_view stem = LocaleStem(name);
  return stem.substr(0, stem.find_first_of("_-"));
}

// The user's locale setting: QR_LANG (as written) or LANG; the flag tells which.
std::string_view UserSetting(bool& fromQrLang) {
  const char* q = std::getenv("QR_LANG");
  fromQrLang = q && *q;
  if (fromQrLang) return q;
  const char* l = std::getenv("LANG");
  return l ? l : "";
}

bool NamesLanguage(std::string_view lang) {
  if (lang.size() < 2 || lang.size() > 3) return false;  // ISO 639 codes; not "C" or "POSIX"
  for (char c : lang)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

// The locale of an LCID, made once; the C locale when it is not installed.
locale_t LocaleOf(uint32_t lcid) {
  // Kept for the life of the process (never destroyed, so that no exit-time code frees them).
  static std::mutex mu;
  static auto& cache = *new std::map<uint32_t, locale_t>;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(lcid);
  if (it != cache.end()) return it->second;
  locale_t loc = nullptr;
  std::string name = LocaleForLcid(lcid);
  if (!name.empty()) {
    for (const char* codeset : {".UTF-8", ".utf8"}) {
      if ((loc = newlocale(LC_ALL_MASK, (name + codeset).c_str(), nullptr))) break;
    }
  }
  if (!loc) loc = newlocale(LC_ALL_MASK, "C", nullptr);
  cache[lcid] = loc;
  return loc;
}

std::string Format(const std::string& format, const std::tm& t, locale_t loc) {
  char buf[256];
  size_t n = strftime_l(buf, sizeof buf, format.c_str(), &t, loc);
  return Utf8ToCp1252(std::string_view(buf, n));
}

}  // namespace

std::string GetComputerName() {
  if (const char* n = std::getenv("QR_COMPUTERNAME"); n && *n) return n;
  char host[HOST_NAME_MAX + 1] = "";
  if (gethostname(host, sizeof host) != 0) return "";
  host[HOST_NAME_MAX] = '\0';
  std::string name = host;
  return name.substr(0, name.find('.'));
}

std::string GetUserLanguage() {
  bool fromQrLang = false;
  std::string lang(LanguageOf(UserSetting(fromQrLang)));
  if (!NamesLanguage(lang)) return "EN";
  if (!fromQrLang)
    for (char& c : lang) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return lang;
}

uint32_t GetUserLCID() {
  bool fromQrLang = false;
  uint32_t lcid = LcidForLocale(UserSetting(fromQrLang));
  return lcid ? lcid : kDefaultLcid;
}

uint32_t LcidForLocale(std::string_view name) {
  std::string given(LocaleStem(name));
  if (given.empty()) return 0;
  for (char& c : given)
    if (c == '-') c = '_';
  bool languageOnly = given.find('_') == std::string::npos;
  for (const auto& e : kLcids) {
    std::string_view candidate = languageOnly ? LanguageOf(e.name) : std::string_view(e.name);
    if (Cp1252EqualNoCase(candidate, given)) return e.lcid;
  }
  return 0;
}

std::string LocaleForLcid(uint32_t lcid) {
  for (const auto& e : kLcids)
    if (e.lcid == lcid) return e.name;
  return "";
}

std::string FormatShortDate(uint32_t lcid, const std::tm& t) {
  locale_t loc = LocaleOf(lcid);
  std::string format = nl_langinfo_l(D_FMT, loc);
  for (size_t i = 0; (i = format.find("%y", i)) != std::string::npos; i += 2) format[i + 1] = 'Y';
  return Format(format, t, loc);
}

std::string FormatTime(uint32_t lcid, const std::tm& t) { return Format("%X", t, LocaleOf(lcid)); }

}  // namespace plat
