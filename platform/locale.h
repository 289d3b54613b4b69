// The machine's and the user's identity as the programs ask for it: computer name, language,
// LCID, and dates and times written the way the user's locale writes them.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace plat {

// $QR_COMPUTERNAME when set (so that tests play several PCs on one machine), else the host
// name up to its first '.', as the system spells it.
std::string GetComputerName();

// The user's language code: from $QR_LANG as written ("FR", "fr", "en_GB" gives "en"), else
// from $LANG in upper case ("fr_FR.UTF-8" gives "FR"); "EN" when neither names a language.
std::string GetUserLanguage();

// The LCID of the same setting: the language and territory when both are given, else the
// language's main locale ("FR" is 1036, fr_FR); 1033 (en_US) when unknown.
uint32_t GetUserLCID();

// The table between LCIDs and locale names (1036 and "fr_FR", 1033 and "en_US", 2057 and
// "en_GB", 1031 and "de_DE", 1040 and "it_IT", 1034 and "es_ES", ...). A name may be a
// language alone ("fr"), may carry ".codeset" or "@modifier", and compares without case.
// 0 and "" when not in the table.
uint32_t LcidForLocale(std::string_view name);
std::string LocaleForLcid(uint32_t lcid);

// The short date (GetDateFormatA, DATE_SHORTDATE) and the time (GetTimeFormatA, default
// format) of t in the locale of lcid, as cp1252 text: the locale's own date and time formats
// (strftime %x and %X), with four-digit years as Windows writes them. A locale that is not
// installed, or an unknown LCID, writes as the C locale does.
std::string FormatShortDate(uint32_t lcid, const std::tm& t);
std::string FormatTime(uint32_t lcid, const std::tm& t);

}  // namespace plat
