#include "plugins/link/exchange_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plugins {
namespace {

template <class... A>
std::string Format(const char* format, A... args) {
  char buf[256];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, args...);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Channel names come from the plug-ins' own tables; the width keeps a stray one bounded.
std::string Name(std::string_view channel) { return std::string(channel.substr(0, 64)); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

long ReadLong(const std::string& text) {
  long v = std::strtol(text.c_str(), nullptr, 10);  // saturates instead of overflowing
  return v;
}

}  // namespace

std::string FastValueRequest(std::string_view channel, int segment, float value) {
  return Format("voie=%s seg=%i val=%.1f /fast", Name(channel).c_str(), segment, static_cast<double>(value));
}

std::string ValueRequest(std::string_view channel, int segment, float value) {
  return Format("voie=%s seg=%i val=%.1f", Name(channel).c_str(), segment, static_cast<double>(value));
}

std::string DurationRequest(std::string_view channel, int segment, long seconds) {
  return Format("voie=%s seg=%i duree=%ld", Name(channel).c_str(), segment, seconds);
}

std::string SegmentQuery(std::string_view channel, int segment) {
  return Format("voie=%s seg=%i ?", Name(channel).c_str(), segment);
}

std::string RangeQuery(std::string_view channel) { return Format("voie=%s range?", Name(channel).c_str()); }

std::string LoopCountRequest(long count) { return Format("bouc=0 count=%ld", count); }

std::optional<std::string> FindRest(std::string_view answer, std::string_view key) {
  size_t at = answer.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(answer.substr(at + key.size()));
}

std::optional<float> FindFloat(std::string_view answer, std::string_view key) {
  auto rest = FindRest(answer, key);
  if (!rest) return std::nullopt;
  return std::strtof(rest->c_str(), nullptr);
}

std::optional<long> FindLong(std::string_view answer, std::string_view key) {
  auto rest = FindRest(answer, key);
  if (!rest) return std::nullopt;
  return ReadLong(*rest);
}

ChannelAnswer ParseChannelAnswer(std::string_view answer) {
  ChannelAnswer out;
  if (answer.empty() || answer[0] != ':') return out;
  out.valid = true;
  constexpr size_t kMaxWords = 12, kMaxWordChars = 19;
  std::vector<std::string> words;
  size_t i = 1;
  while (words.size() < kMaxWords) {
    while (i < answer.size() && IsBlank(answer[i])) ++i;
    if (i >= answer.size()) break;
    size_t start = i;
    while (i < answer.size() && !IsBlank(answer[i])) ++i;
    words.emplace_back(answer.substr(start, std::min(i - start, kMaxWordChars)));
  }
  auto word = [&](size_t n) { return n < words.size() ? words[n] : std::string(); };
  for (int pair = 0; pair < 4; ++pair) {
    SegmentEntry e;
    e.value = std::strtof(word(2 * pair).c_str(), nullptr);
    long d = ReadLong(word(2 * pair + 1));
    e.duration = static_cast<int32_t>(d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : d);
    if (pair < 3) out.segments[pair] = e;
    if (e.duration != 0) ++out.timed;
  }
  return out;
}

}  // namespace plugins
