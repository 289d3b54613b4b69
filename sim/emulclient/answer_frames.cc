#include "sim/emulclient/answer_frames.h"

#include <cstdio>

#include "platform/codepage.h"

namespace emulclient {
namespace {

constexpr std::string_view kStart{"\x11\r", 2};
constexpr std::string_view kClear{"\x13\x06\r\x11\r", 5};
constexpr std::string_view kPrefix{"\x13\r", 2};
constexpr std::string_view kSuffix{"\r\x11\r", 3};

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }
// s is the beginning of head (so more bytes may complete it).
bool Begins(std::string_view s, std::string_view head) {
  return s.size() < head.size() && StartsWith(head, s);
}

}  // namespace

bool FrameDecoder::TakeFrame(Frame* frame) {
  std::string_view p = pending_;
  size_t size = 0;
  if (StartsWith(p, kStart)) {
    *frame = {Frame::StartMark, {}, {}};
    size = kStart.size();
  } else if (StartsWith(p, kClear)) {
    *frame = {Frame::ClearAnswer, {}, {}};
    size = kClear.size();
  } else if (StartsWith(p, kPrefix)) {
    size_t end = p.find(kSuffix, kPrefix.size());
    if (end == std::string_view::npos) return false;
    *frame = {Frame::Answer, std::string(p.substr(kPrefix.size(), end - kPrefix.size())), {}};
    size = end + kSuffix.size();
  } else {
    return false;
  }
  frame->raw = pending_.substr(0, size);
  pending_.erase(0, size);
  return true;
}

std::vector<Frame> FrameDecoder::Feed(std::string_view bytes) {
  std::vector<Frame> out;
  for (char c : bytes) {
    pending_ += c;
    std::string_view p = pending_;
    Frame f;
    if (TakeFrame(&f)) {
      if (!unframed_.empty()) out.push_back({Frame::Unframed, unframed_, unframed_});
      unframed_.clear();
      out.push_back(std::move(f));
      continue;
    }
    // Bytes that cannot begin any frame are noise, up to where one could begin.
    while (!p.empty() && !Begins(p, kStart) && !Begins(p, kClear) && !StartsWith(p, kPrefix)) {
      unframed_ += p[0];
      p.remove_prefix(1);
    }
    pending_.erase(0, pending_.size() - p.size());
  }
  return out;
}

bool FrameDecoder::Flush(Frame* frame) {
  std::string bytes = unframed_ + pending_;
  unframed_.clear();
  pending_.clear();
  if (bytes.empty()) return false;
  *frame = {Frame::Unframed, bytes, bytes};
  return true;
}

std::string Describe(const Frame& frame) {
  switch (frame.kind) {
    case Frame::StartMark:
      return "(start mark)";
    case Frame::ClearAnswer:
      return "ACK";
    case Frame::Unframed:
      return "(unframed)";
    case Frame::Answer:
      break;
  }
  if (frame.body == "\x06") return "ACK";
  if (frame.body == "\x15") return "NAK";
  return plat::Cp1252ToUtf8(frame.body);
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char h[4];
    std::snprintf(h, sizeof h, "%02X", c);
    if (!out.empty()) out += ' ';
    out += h;
  }
  return out;
}

}  // namespace emulclient
