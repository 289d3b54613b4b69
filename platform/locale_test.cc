#include "platform/locale.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace plat {
namespace {

// Runs f with QR_LANG and LANG set as given (nullptr: unset).
template <typename F>
auto WithLanguage(const char* qrLang, const char* lang, F f) {
  qrLang ? setenv("QR_LANG", qrLang, 1) : unsetenv("QR_LANG");
  lang ? setenv("LANG", lang, 1) : unsetenv("LANG");
  return f();
}

TEST(LocaleTest, LanguageAndLcidFromTheEnvironment) {
  struct Case {
    const char* qrLang;
    const char* lang;
    const char* language;
    uint32_t lcid;
  } cases[] = {
      {"FR", "en_US.UTF-8", "FR", 1036},   {"fr", nullptr, "fr", 1036},
      {"en_GB", nullptr, "en", 2057},      {nullptr, "fr_FR.UTF-8", "FR", 1036},
      {nullptr, "de_CH.utf8", "DE", 2055}, {nullptr, "es_ES@euro", "ES", 1034},
      {nullptr, "C.UTF-8", "EN", 1033},    {nullptr, "POSIX", "EN", 1033},
      {nullptr, nullptr, "EN", 1033},      {"", "it_IT.UTF-8", "IT", 1040},
      {"xx", nullptr, "xx", 1033},
  };
  for (const auto& c : cases) {
    std::string where = std::string(c.qrLang ? c.qrLang : "-") + " / " + (c.lang ? c.lang : "-");
    EXPECT_EQ(WithLanguage(c.qrLang, c.lang, GetUserLanguage), c.language) << where;
    EXPECT_EQ(WithLanguage(c.qrLang, c.lang, GetUserLCID), c.lcid) << where;
  }
}

TEST(LocaleTest, LcidTable) {
  EXPECT_EQ(LcidForLocale("fr"), 1036u);
  EXPECT_EQ(LcidForLocale("FR_fr"), 1036u);
  EXPECT_EQ(LcidForLocale("en-GB"), 2057u);
  EXPECT_EQ(LcidForLocale("zz_ZZ"), 0u);
  EXPECT_EQ(LcidForLocale(""), 0u);
  EXPECT_EQ(LocaleForLcid(1031), "de_DE");
  EXPECT_EQ(LocaleForLcid(3082), "es_ES");
  EXPECT_EQ(LocaleForLcid(7), "");
}

TEST(LocaleTest, ComputerNameOverride) {
  setenv("QR_COMPUTERNAME", "CHAMBER7", 1);
  EXPECT_EQ(GetComputerName(), "CHAMBER7");
  unsetenv("QR_COMPUTERNAME");
  char host[HOST_NAME_MAX + 1] = "";
  gethostname(host, sizeof host);
  std::string h = host;
  EXPECT_EQ(GetComputerName(), h.substr(0, h.find('.')));
}

TEST(LocaleTest, DatesAndTimesByLcid) {
  std::tm t{};
  t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 24;
  t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 9;
  struct Case {
    uint32_t lcid;
    const char* date;
    const char* time;
  } cases[] = {
      {1036, "24/12/2026", "14:05:09"}, {1033, "12/24/2026", "02:05:09 PM"}, {2057, "24/12/2026", "14:05:09"},
      {1031, "24.12.2026", "14:05:09"}, {1040, "24/12/2026", "14:05:09"},    {1034, "24/12/2026", "14:05:09"},
      {9999, "12/24/2026", "14:05:09"},  // unknown: the C locale
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatShortDate(c.lcid, t), c.date) << c.lcid;
    EXPECT_EQ(FormatTime(c.lcid, t), c.time) << c.lcid;
  }
}

}  // namespace
}  // namespace plat
