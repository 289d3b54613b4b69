// A PNG writer for screenshots: 8-bit RGB, stored (uncompressed) deflate blocks, so that it
// needs no compression library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
  uint32_t At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

std::string EncodePng(const Image& img);
bool WritePng(const Image& img, const std::string& path);

}  // namespace uitest
