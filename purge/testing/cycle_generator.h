// Builds recording files for tests and benchmarks: any version, channel and logic channel
// counts, views, items and record counts, every opaque byte filled from a seeded generator.
// It also builds the file a correct purge must turn the input into, from its own description of
// the format, so that tests compare the purge's output with it byte for byte.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace purge::testing {

struct GenChannel {
  bool sampled = true;
  int32_t items = 0;              // item count when not sampled
  int32_t colour = 0x10203;       // a colour code in files older than 1.1, else a COLORREF
  int32_t axis = 0;               // axis in view 0 (-1: not shown)
  int32_t link = -1;              // index of another channel (-1: none)
  std::vector<int32_t> viewAxes;  // axis in views 1..V-1; missing ones take `axis`
};

struct GenLogic {
  bool sampled = true;
  int32_t items = 0;
};

struct GenSpec {
  float version = 1.2f;
  int16_t keep = 0;
  bool purgeLogic = false;
  std::vector<GenChannel> channels;
  std::vector<GenLogic> logic;
  int32_t views = 1;                   // V
  std::vector<std::string> viewNames;  // per view; missing or "" leaves the name empty
  int32_t records141 = 3;
  int32_t records260 = 2;
  int64_t records = 10;
  int32_t extraValues = 0;   // values between the analog values and the logic words
  int32_t recordWidth = -1;  // R; -1: sampled channels + extraValues + logic words
  int32_t headerLink = -1;   // header field 62
  std::string trailing;      // bytes after the last part (not written by recorders)
  uint32_t seed = 1;
};

// A recording with `sampled` sampled channels followed by `unsampled` channels with items, and the
// given keep count; channels link to their neighbour and spread over the four axes.
GenSpec Channels(int sampled, int unsampled, int16_t keep);

// The value at column col of record rec (the same in input and expected files).
int16_t RecordValue(int64_t rec, int col);

using Sink = std::function<void(const uint8_t* data, size_t size)>;

// The recording file as a recorder writes it.
void WriteInput(const GenSpec& spec, const Sink& out);
// The same recording after a correct purge.
void WriteExpected(const GenSpec& spec, const Sink& out);

std::vector<uint8_t> InputBytes(const GenSpec& spec);
std::vector<uint8_t> ExpectedBytes(const GenSpec& spec);
// Streams the input to a file (records are generated chunk by chunk). false on an I/O error.
bool WriteInputFile(const GenSpec& spec, const std::string& path);

}  // namespace purge::testing
