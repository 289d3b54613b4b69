// The texts of the "Prog_PlugIn" exchange with the program editor: the requests a plug-in writes
// and the reading of the editor's answers. Pure functions, no I/O.
//
// A request is one line of words separated by one blank. Set-point values carry one decimal,
// durations and counts are whole numbers. An answer holds key=value words; a key is found at its
// first occurrence anywhere in the answer and its number read with the leading-number
// conversion. The whole-channel answer is a list: ':' then value/duration pairs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plugins {

inline constexpr const char* kExchangeVariable = "Prog_PlugIn";
inline constexpr const char* kLoopQuery = "bouc=0 ?";
inline constexpr const char* kRefreshRequest = "RefreshT=1";
inline constexpr const char* kDisableProgramWindow = "EnProgW=0";
inline constexpr const char* kEnableProgramWindow = "EnProgW=1";

// "voie=%s seg=%i val=%.1f /fast": a set followed, after its group, by "RefreshT=1".
std::string FastValueRequest(std::string_view channel, int segment, float value);
// "voie=%s seg=%i val=%.1f".
std::string ValueRequest(std::string_view channel, int segment, float value);
// "voie=%s seg=%i duree=%i".
std::string DurationRequest(std::string_view channel, int segment, long seconds);
// "voie=%s seg=%i ?" (segment -1: every segment of the channel).
std::string SegmentQuery(std::string_view channel, int segment);
// "voie=%s range?".
std::string RangeQuery(std::string_view channel);
// "bouc=0 count=%i".
std::string LoopCountRequest(long count);

// The number after the first occurrence of key ("val=", "min=", ...), read as atof/atol read it
// (0 when no number follows); nullopt when the key is not in the answer.
std::optional<float> FindFloat(std::string_view answer, std::string_view key);
std::optional<long> FindLong(std::string_view answer, std::string_view key);
// The rest of the answer after the first occurrence of key; nullopt without the key.
std::optional<std::string> FindRest(std::string_view answer, std::string_view key);

struct SegmentEntry {
  float value = 0.0f;
  int32_t duration = 0;  // seconds
};

struct ChannelAnswer {
  bool valid = false;         // the answer began with ':'
  SegmentEntry segments[3];   // segments 0 to 2 (zero when the answer lists fewer)
  int timed = 0;              // pairs among the first four with a non-zero duration
};

// ':' then at most 12 words of at most 19 characters (a longer word is cut there, its rest
// skipped); word 2i is the value and word 2i+1 the duration of segment i, a missing word reads
// as 0. An answer without the leading ':' is invalid and counts no segment.
ChannelAnswer ParseChannelAnswer(std::string_view answer);

}  // namespace plugins
