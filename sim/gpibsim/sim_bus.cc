#include "sim/gpibsim/sim_bus.h"

#include <cstdio>

#include "hw/gpib/gpib.h"

namespace gpibsim {

using gpib::sim::Op;
using gpib::sim::Reply;
using gpib::sim::Request;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBoardDescriptor = 0;

bool IsBoardName(const std::string& name) {
  if (name.size() != 5) return false;
  for (size_t i = 0; i < 5; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "GPIB0"[i]) return false;
  return true;
}

Reply Failed(int err) {
  Reply r;
  r.result = r.sta = gpib::ERR;
  r.err = err;
  return r;
}

}  // namespace

Reply Bus::Serve(int link, const Request& request) {
  Lock lock(mu_);
  if (request.op == Op::Find) {
    if (!IsBoardName(request.data)) {
      Reply r = Failed(gpib::EDVR);
      r.result = -1;
      return r;
    }
    DropTransfer();
    owner_ = link;
    online_ = true;
    now_ = own_;
    Reply r = Done(0);
    r.result = kBoardDescriptor;
    return r;
  }
  if (link != owner_ || request.ud != kBoardDescriptor) return Failed(gpib::EDVR);
  return Call(request, lock);
}

Reply Bus::Call(const Request& r, Lock& lock) {
  switch (r.op) {
    case Op::Rsc: systemController_ = r.a != 0; return Done(0);
    case Op::Ask: return Ask(r.a);
    case Op::Onl: return Online(r.a);
    case Op::Config: return Config(r.a, r.b);
    case Op::Wait: return WaitFor(r.a, lock);
    case Op::Eos:
      if (r.a & ~(0xFF | gpib::REOS | gpib::XEOS | gpib::BIN)) return Failed(gpib::EARG);
      now_.eos = r.a;
      return Done(0);
    case Op::Rd: return ReadBytes(r.a, lock);
    case Op::Wrt: return WriteBytes(r.data, lock);
    case Op::Find: break;
  }
  return Failed(gpib::EARG);
}

Reply Bus::Ask(int option) {
  int v = 0;
  switch (option) {
    case gpib::IbaPAD: v = now_.pad; break;
    case gpib::IbaTMO: v = now_.tmo; break;
    case gpib::IbaEOT: v = now_.eot; break;
    case gpib::IbaSC: v = systemController_; break;
    case gpib::IbaEOSrd: v = (now_.eos & gpib::REOS) != 0; break;
    case gpib::IbaEOSwrt: v = (now_.eos & gpib::XEOS) != 0; break;
    case gpib::IbaEOScmp: v = (now_.eos & gpib::BIN) != 0; break;
    case gpib::IbaEOSchar: v = now_.eos & 0xFF; break;
    default: return Failed(gpib::EARG);
  }
  Reply r = Done(0);
  r.value = v;
  return r;
}

Reply Bus::Config(int option, int value) {
  auto flag = [&](int bit) {
    now_.eos = value ? (now_.eos | bit) : (now_.eos & ~bit);
    return Done(0);
  };
  switch (option) {
    case gpib::IbcPAD:
      if (value < 0 || value > 30) return Failed(gpib::EARG);
      now_.pad = value;
      return Done(0);
    case gpib::IbcTMO:
      if (gpib::TimeoutMicros(value) < 0) return Failed(gpib::EARG);
      now_.tmo = value;
      return Done(0);
    case gpib::IbcEOT: now_.eot = value != 0; return Done(0);
    case gpib::IbcEOSrd: return flag(gpib::REOS);
    case gpib::IbcEOSwrt: return flag(gpib::XEOS);
    case gpib::IbcEOScmp: return flag(gpib::BIN);
    case gpib::IbcEOSchar:
      if (value < 0 || value > 0xFF) return Failed(gpib::EARG);
      now_.eos = (now_.eos & ~0xFF) | value;
      return Done(0);
    default: return Failed(gpib::EARG);
  }
}

Reply Bus::Online(int v) {
  if (transfer_ && transfer_->seen) transfer_->dropped = true;
  fromBoard_.clear();
  now_ = own_;
  if (!v) {
    online_ = false;
    owner_ = -1;
    DropTransfer();
  }
  changed_.notify_all();
  return Done(0);
}

Reply Bus::WaitFor(int mask, Lock& lock) {
  // Mask 0 answers at once; LACS or TACS in the mask wait for that addressing, up to the
  // board's time-out. The transfer reported is seen from now on.
  const int wanted = mask & (gpib::LACS | gpib::TACS);
  Deadline deadline = BoardDeadline();
  int timedOut = 0;
  while (wanted && !(StateBits(false) & wanted)) {
    if (!WaitChange(lock, deadline)) {
      timedOut = gpib::TIMO;
      break;
    }
  }
  StateBits(true);
  return Done(timedOut);
}

Reply Bus::ReadBytes(int count, Lock& lock) {
  Deadline deadline = BoardDeadline();
  std::string data;
  bool end = false;
  while (!end && static_cast<int>(data.size()) < count) {
    Transfer* t = transfer_ && transfer_->toBoard && !transfer_->dropped ? &*transfer_ : nullptr;
    if (t && !t->bytes.empty()) {
      Byte b = t->bytes.front();
      t->bytes.pop_front();
      t->seen = true;
      data.push_back(b.c);
      end = b.eoi || ((now_.eos & gpib::REOS) && Matches(b.c));
      changed_.notify_all();
      continue;
    }
    if (!WaitChange(lock, deadline)) {
      Reply r = Done(gpib::ERR | gpib::TIMO, gpib::EABO, static_cast<int32_t>(data.size()));
      r.data = data;
      return r;
    }
  }
  Reply r = Done(end ? gpib::END : 0, 0, static_cast<int32_t>(data.size()));
  r.data = data;
  return r;
}

Reply Bus::WriteBytes(const std::string& data, Lock& lock) {
  for (size_t i = 0; i < data.size(); ++i) {
    bool eoi = (now_.eot && i + 1 == data.size()) || ((now_.eos & gpib::XEOS) && Matches(data[i]));
    fromBoard_.push_back({data[i], eoi});
  }
  changed_.notify_all();
  Deadline deadline = BoardDeadline();
  while (!fromBoard_.empty()) {
    if (!WaitChange(lock, deadline)) {
      auto taken = static_cast<int32_t>(data.size() - fromBoard_.size());
      fromBoard_.clear();
      return Done(gpib::ERR | gpib::TIMO, gpib::EABO, taken);
    }
  }
  return Done(0, 0, static_cast<int32_t>(data.size()));
}

int Bus::StateBits(bool see) {
  if (!online_ || !transfer_ || transfer_->dropped) return 0;
  if (see) transfer_->seen = true;
  return transfer_->toBoard ? gpib::LACS : gpib::TACS;
}

Reply Bus::Done(int extraSta, int err, int32_t cnt) {
  Reply r;
  // Only a status poll marks the transfer as seen: a reply to a transfer call may already show
  // the controller's next transfer, which the board has not looked at yet.
  r.sta = extraSta | gpib::CMPL | StateBits(false);
  r.result = r.sta;
  r.err = err;
  r.cnt = cnt;
  return r;
}

bool Bus::Matches(char c) const {
  int mask = (now_.eos & gpib::BIN) ? 0xFF : 0x7F;
  return (static_cast<unsigned char>(c) & mask) == (now_.eos & mask);
}

Bus::Deadline Bus::BoardDeadline() const {
  long long us = gpib::TimeoutMicros(now_.tmo);
  if (us <= 0) return std::nullopt;
  return Clock::now() + std::chrono::microseconds(us);
}

bool Bus::WaitChange(Lock& lock, const Deadline& deadline) {
  if (!deadline) {
    changed_.wait(lock);
    return true;
  }
  return changed_.wait_until(lock, *deadline) == std::cv_status::no_timeout || Clock::now() < *deadline;
}

void Bus::DropTransfer() {
  if (transfer_) transfer_->dropped = true;
  changed_.notify_all();
}

void Bus::LinkGone(int link) {
  Lock lock(mu_);
  if (link != owner_) return;
  owner_ = -1;
  online_ = false;
  fromBoard_.clear();
  DropTransfer();
}

bool Bus::Write(int address, std::string_view bytes, bool eoi, uint32_t timeoutMs) {
  Lock lock(mu_);
  if (!Present(address) || transfer_) return false;
  transfer_ = Transfer{};
  Transfer& t = *transfer_;
  for (size_t i = 0; i < bytes.size(); ++i) t.bytes.push_back({bytes[i], eoi && i + 1 == bytes.size()});
  changed_.notify_all();
  Deadline deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!t.bytes.empty() && !t.dropped && WaitChange(lock, deadline)) {
  }
  bool ok = t.bytes.empty();
  transfer_.reset();
  changed_.notify_all();
  return ok;
}

ControllerRead Bus::Read(int address, int endByte, uint32_t timeoutMs) {
  Lock lock(mu_);
  ControllerRead out;
  out.timedOut = true;
  if (!Present(address) || transfer_) return out;
  transfer_ = Transfer{};
  Transfer& t = *transfer_;
  t.toBoard = false;
  changed_.notify_all();
  Deadline deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!t.dropped && !fromBoard_.empty()) {
      Byte b = fromBoard_.front();
      fromBoard_.pop_front();
      t.seen = true;
      out.bytes.push_back(b.c);
      changed_.notify_all();
      out.eoi = b.eoi;
      if (b.eoi || (endByte >= 0 && static_cast<unsigned char>(b.c) == endByte)) {
        out.timedOut = false;
        break;
      }
      continue;
    }
    if (t.dropped || !WaitChange(lock, deadline)) break;
  }
  transfer_.reset();
  changed_.notify_all();
  return out;
}

std::string Bus::Describe() {
  Lock lock(mu_);
  if (!online_) return "offline";
  char text[96];
  std::snprintf(text, sizeof text, "online pad=%d tmo=%d eot=%d eos=0x%04x", now_.pad, now_.tmo,
                now_.eot ? 1 : 0, static_cast<unsigned>(now_.eos));
  return text;
}

}  // namespace gpibsim
