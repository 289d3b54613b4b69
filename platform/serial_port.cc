#include "platform/serial_port.h"

#include <cctype>

#include "platform/text.h"

namespace plat {
namespace {

int PortDigits(std::string_view digits, int maxDigits) {
  if (digits.empty() || static_cast<int>(digits.size()) > maxDigits || digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool StartsWithCom(std::string_view s) {
  return s.size() > 3 && StartsWithNoCase(s, "COM");
}

uint32_t Delta(uint32_t now, uint32_t before) { return now - before; }

}  // namespace

int ComPortNumber(std::string_view name) {
  constexpr std::string_view kNamespace = "\\\\.\\";
  if (name.substr(0, kNamespace.size()) == kNamespace) {
    name.remove_prefix(kNamespace.size());
    return StartsWithCom(name) ? PortDigits(name.substr(3), 3) : 0;
  }
  // Without the namespace prefix only the DOS device names COM1 to COM9 exist.
  return StartsWithCom(name) ? PortDigits(name.substr(3), 1) : 0;
}

void LineErrorLatch::Observe(const LineCounters& now) {
  if (seen_) {
    if (Delta(now.frame, last_.frame)) word_ |= CE_FRAME;
    if (Delta(now.overrun, last_.overrun)) word_ |= CE_OVERRUN;
    if (Delta(now.parity, last_.parity)) word_ |= CE_RXPARITY;
    if (Delta(now.brk, last_.brk)) word_ |= CE_BREAK;
    if (Delta(now.bufOverrun, last_.bufOverrun)) word_ |= CE_RXOVER;
  }
  seen_ = true;
  last_ = now;
}

uint32_t LineErrorLatch::Take() {
  uint32_t w = word_;
  word_ = 0;
  return w;
}

}  // namespace plat
