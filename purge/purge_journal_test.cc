#include "purge/purge_journal.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace purge {
namespace {

std::vector<uint8_t> RandomBytes(size_t n) {
  std::mt19937 rng(3);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

uint64_t CheckInPieces(const std::vector<uint8_t>& bytes, size_t piece) {
  Check64 c;
  for (size_t at = 0; at < bytes.size(); at += piece) c.Add(&bytes[at], std::min(piece, bytes.size() - at));
  return c.Value();
}

// The purge adds a step's bytes as it writes them (whole records), a restart reads them back in
// chunks: both must agree.
TEST(Check64, TheSameBytesGiveTheSameValueHoweverTheyAreCut) {
  const std::vector<uint8_t> bytes = RandomBytes(10007);
  const uint64_t whole = CheckInPieces(bytes, bytes.size());
  for (size_t piece : {1, 3, 31, 32, 33, 36, 128, 4096})
    EXPECT_EQ(CheckInPieces(bytes, piece), whole) << piece;
}

TEST(Check64, AnyLostOrTornPartChangesTheValue) {
  const std::vector<uint8_t> bytes = RandomBytes(8192);
  const uint64_t good = CheckInPieces(bytes, 36);
  std::vector<uint8_t> sector = bytes;  // one sector still zero
  std::fill(sector.begin() + 4096, sector.begin() + 4608, 0);
  std::vector<uint8_t> stale = bytes;  // one sector still holding older bytes
  for (size_t i = 0; i < 512; ++i) stale[1024 + i] = bytes[i];
  std::vector<uint8_t> flipped = bytes;
  flipped[8191] ^= 1;
  std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
  for (const auto* v : {&sector, &stale, &flipped, &shorter}) EXPECT_NE(CheckInPieces(*v, 36), good);
  EXPECT_NE(CheckInPieces(std::vector<uint8_t>(64, 0), 8), CheckInPieces(std::vector<uint8_t>(65, 0), 8));
}

}  // namespace
}  // namespace purge
