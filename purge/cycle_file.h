// Reading and writing the part of a recording that follows its sample records.
#pragma once
#include <cstdint>
#include <vector>

#include "purge/cycle_layout.h"
#include "purge/random_file.h"

namespace purge {

// The header offset H at offset 0 and the raw header at H; false on a failed or short read.
bool ReadHeaderAt(RandomFile& f, int32_t& h, std::array<uint8_t, kHeaderSize>& header);

// Whether a header describes a recording: 0 <= N < 512, 0 < R < 2048, 0 <= P < 4000, and a
// version of exactly 0, or strictly between 0 and 100 with a version code of 100, 110 or 120.
bool HeaderIsRecording(const std::array<uint8_t, kHeaderSize>& header);

// ReadHeaderAt and HeaderIsRecording.
bool IsCycleFile(RandomFile& f);

// Reads everything from offset h to the end of the file into out, in file order, converting old
// files as it goes: version 0 records widened from 63 to 141 bytes (the 78 new bytes are zero),
// byte 35 of each channel entry cleared, colour codes of files older than 1.1 replaced from the
// default palette (code 4: dark blue), 16-byte items of files up to 1.1 given a 17th byte 0,
// empty names of the first four views set to "Vue n°<number>". Counts are checked against the
// bytes left in the file before anything is allocated. end receives the offset just after the
// last part; a file may hold bytes beyond it. false when a part is missing or a count negative.
bool ReadCycleFile(RandomFile& f, int64_t h, CycleFile& out, int64_t& end);

// The bytes WriteCycleFile writes: the header with its reserved bytes zeroed, version 1.2 and
// the analog and logic channel counts of the entries held, then every part in file order in the
// 1.2 layout (141-byte records, 17-byte items).
std::vector<uint8_t> SerializeCycleFile(const CycleFile& c);

// Writes SerializeCycleFile(c) at offset; end receives the offset after it.
bool WriteCycleFile(RandomFile& f, int64_t offset, const CycleFile& c, int64_t& end);

}  // namespace purge
