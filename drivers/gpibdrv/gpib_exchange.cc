#include "drivers/gpibdrv/gpib_exchange.h"

#include <algorithm>

namespace gpibdrv {
namespace {

// A reply waits for at most 1999 sleeps of 1 ms, then one more.
constexpr int kReplySleeps = 1999;

}  // namespace

void TransmitSlot::Put(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), kSize - 3));
  std::lock_guard lock(mu_);
  text_.assign(text);
}

bool TransmitSlot::Holds() {
  std::lock_guard lock(mu_);
  return !text_.empty();
}

std::string TransmitSlot::Take() {
  std::lock_guard lock(mu_);
  std::string t;
  t.swap(text_);
  return t;
}

std::string ReceivedText(const char* data, long count, const GpibConfig& cfg) {
  std::string_view text(data, static_cast<size_t>(std::clamp(count, 0L, kReceiveSize)));
  std::string cuts("\0\r\n", 3);
  if (!cfg.eoi && cfg.eos2 != 0) cuts.push_back(static_cast<char>(cfg.eos1));
  return std::string(text.substr(0, text.find_first_of(cuts)));
}

void BoardPoller::Poll(const GpibConfig& cfg) {
  lib_.ibwait(board_, 0);
  if (lib_.ibsta() & gpib::LACS) Listen(cfg);
  if (lib_.ibsta() & gpib::TACS) Talk(cfg);
}

void BoardPoller::Listen(const GpibConfig& cfg) {
  if (!cfg.eoi) lib_.ibeos(board_, gpib::REOS + (cfg.eos2 != 0 ? cfg.eos2 : cfg.eos1));
  char buffer[kReceiveSize + 1];
  lib_.ibrd(board_, buffer, kReceiveSize);
  int sta = lib_.ibsta();
  if ((sta & gpib::END) && !(sta & gpib::ERR)) {
    std::string text = ReceivedText(buffer, lib_.ibcnt(), cfg);
    if (!text.empty()) publish_(text);
  }
  ApplyGpibConfig(lib_, board_, cfg);
}

void BoardPoller::Talk(const GpibConfig& cfg) {
  for (int i = 0; i < kReplySleeps && !slot_.Holds(); ++i) clock_.SleepMs(1);
  clock_.SleepMs(1);
  std::string text = slot_.Take();
  if (!text.empty()) {
    // A zero byte ends the text: EOS2 0 appends EOS1 alone, EOS1 0 nothing.
    if (!cfg.eoi && cfg.eos1 != 0) {
      text.push_back(static_cast<char>(cfg.eos1));
      if (cfg.eos2 != 0) text.push_back(static_cast<char>(cfg.eos2));
    }
    lib_.ibwrt(board_, text.data(), static_cast<long>(text.size()));
  }
  ApplyGpibConfig(lib_, board_, cfg);
}

}  // namespace gpibdrv
