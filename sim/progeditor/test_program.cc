#include "sim/progeditor/test_program.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/codepage.h"

namespace progeditor {
namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool ReadFloat(const std::string& s, float* v) {
  char* end = nullptr;
  errno = 0;
  float f = std::strtof(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || errno != 0 || !std::isfinite(f)) return false;
  *v = f;
  return true;
}

bool ReadLong(const std::string& s, long* v) {
  char* end = nullptr;
  errno = 0;
  long l = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || errno != 0) return false;
  *v = l;
  return true;
}

// "key=value" with the given key; the value text.
std::optional<std::string> KeyValue(const std::string& word, std::string_view key) {
  if (word.size() < key.size() + 1 || word.compare(0, key.size(), key) != 0 || word[key.size()] != '=')
    return std::nullopt;
  return word.substr(key.size() + 1);
}

std::string Printf(const char* f, auto... args) {
  char buf[200];
  std::snprintf(buf, sizeof buf, f, args...);
  return buf;
}

Reply Error(const char* what) { return Reply{true, std::string("erreur=") + what, false}; }
Reply Ack() { return Reply{true, "", true}; }

Reply ChannelRequest(TestProgram& p, const std::vector<std::string>& w, Fault fault) {
  auto name = KeyValue(w[0], "voie");
  Channel* c = p.Find(*name);
  if (!c) return Error("voie");
  if (w.size() == 2 && w[1] == "range?")
    return Reply{true, Printf("voie=%s min=%.1f max=%.1f", c->name.c_str(), c->min, c->max), false};
  long seg;
  auto segText = w.size() >= 3 ? KeyValue(w[1], "seg") : std::nullopt;
  if (!segText || !ReadLong(*segText, &seg)) return Error("requete");
  if (w[2] == "?" && w.size() == 3) {
    if (seg == -1) {
      size_t n = c->values.size();
      if (fault == Fault::Shape && n > 0) --n;
      std::string t = ":";
      for (size_t i = 0; i < n; ++i)
        t += Printf("%s%.1f %ld", i ? " " : "", c->values[i], p.durations[i]);
      return Reply{true, t, false};
    }
    if (seg < 0 || static_cast<size_t>(seg) >= c->values.size()) return Error("seg");
    std::string t = Printf("voie=%s seg=%ld val=%.1f", c->name.c_str(), seg, c->values[seg]);
    if (fault != Fault::NoDuree) t += Printf(" duree=%ld", p.durations[seg]);
    return Reply{true, t, false};
  }
  bool fast = w.size() == 4 && w[3] == "/fast";
  if (w.size() != 3 && !fast) return Error("requete");
  if (auto v = KeyValue(w[2], "val")) {
    float f;
    if (!ReadFloat(*v, &f)) return Error("val");
    if (seg < 0 || static_cast<size_t>(seg) >= c->values.size()) return Error("seg");
    c->values[seg] = std::clamp(f, c->min, c->max);
    return Ack();
  }
  if (auto d = KeyValue(w[2], "duree"); d && !fast) {
    long s;
    if (!ReadLong(*d, &s) || s < 0) return Error("duree");
    if (seg < 0 || static_cast<size_t>(seg) >= p.durations.size()) return Error("seg");
    p.durations[seg] = s;
    return Ack();
  }
  return Error("requete");
}

Reply LoopRequest(TestProgram& p, const std::vector<std::string>& w) {
  if (w[0] != "bouc=0") return Error("bouc");
  if (w.size() == 2 && w[1] == "?")
    return Reply{true, Printf("bouc=0 count=%ld dureeprog=%s", p.count, p.TotalDuration().c_str()), false};
  long n;
  auto count = w.size() == 2 ? KeyValue(w[1], "count") : std::nullopt;
  if (!count || !ReadLong(*count, &n) || n < 0) return Error("count");
  p.count = n;
  return Ack();
}

}  // namespace

Channel* TestProgram::Find(std::string_view name) {
  for (Channel& c : channels)
    if (plat::Cp1252EqualNoCase(c.name, name)) return &c;
  return nullptr;
}

std::string TestProgram::TotalDuration() const {
  long one = 0;
  for (long d : durations) one += d;
  long long total = static_cast<long long>(one) * count;
  return Printf("%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

std::optional<TestProgram> ParseProgram(std::string_view text, std::string* error) {
  TestProgram p;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  bool haveSegments = false;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "segments") {
      p.durations.clear();
      for (size_t i = 1; i < w.size(); ++i) {
        long d;
        if (!ReadLong(w[i], &d) || d < 0) return fail("a duration is a whole number of seconds");
        p.durations.push_back(d);
      }
      haveSegments = true;
    } else if (w[0] == "count") {
      if (w.size() != 2 || !ReadLong(w[1], &p.count) || p.count < 0) return fail("count N");
    } else if (w[0] == "channel") {
      if (!haveSegments) return fail("channels come after the segments line");
      Channel c;
      if (w.size() < 4 || !ReadFloat(w[2], &c.min) || !ReadFloat(w[3], &c.max) || c.min > c.max)
        return fail("channel NAME MIN MAX VALUES...");
      c.name = w[1];
      if (c.name.size() > 24 || p.Find(c.name)) return fail("channel name too long or given twice");
      for (size_t i = 4; i < w.size(); ++i) {
        float v;
        if (!ReadFloat(w[i], &v)) return fail("a value is a number");
        c.values.push_back(v);
      }
      if (c.values.size() > p.durations.size()) return fail("more values than segments");
      p.channels.push_back(std::move(c));
    } else {
      return fail("unknown item '" + w[0] + "'");
    }
  }
  return p;
}

std::string FormatProgram(const TestProgram& p) {
  std::string out = "# test program of the program editor stand-in\nsegments";
  for (long d : p.durations) out += " " + std::to_string(d);
  out += "\ncount " + std::to_string(p.count) + "\n";
  for (const Channel& c : p.channels) {
    out += Printf("channel %s %g %g", c.name.c_str(), c.min, c.max);
    for (float v : c.values) out += Printf(" %g", v);
    out += "\n";
  }
  return out;
}

std::optional<Fault> ParseFault(std::string_view name) {
  for (Fault f : {Fault::None, Fault::Silent, Fault::Echo, Fault::NoDuree, Fault::Shape, Fault::Slow, Fault::Vanish})
    if (name == FaultName(f)) return f;
  return std::nullopt;
}

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None: return "none";
    case Fault::Silent: return "silent";
    case Fault::Echo: return "echo";
    case Fault::NoDuree: return "noduree";
    case Fault::Shape: return "shape";
    case Fault::Slow: return "slow";
    case Fault::Vanish: return "vanish";
  }
  return "none";
}

Reply HandleRequest(TestProgram& p, std::string_view request, Fault fault) {
  if (fault == Fault::Silent || fault == Fault::Vanish) return Reply{};
  std::vector<std::string> w = Words(request);
  Reply r;
  if (w.empty()) r = Error("requete");
  else if (KeyValue(w[0], "voie")) r = ChannelRequest(p, w, fault);
  else if (KeyValue(w[0], "bouc")) r = LoopRequest(p, w);
  else if (w.size() == 1 && (w[0] == "RefreshT=1" || w[0] == "EnProgW=0" || w[0] == "EnProgW=1"))
    r = Reply{true, "", false};
  else r = Error("requete");
  if (fault == Fault::Echo) r.text = std::string(request);
  return r;
}

CommandResult ApplyCommand(TestProgram& p, Fault& fault, std::string_view line) {
  std::vector<std::string> w = Words(line);
  const char* usage =
      "commands: set CHANNEL SEG VALUE | duration SEG SECONDS | count N | "
      "fault none|silent|echo|noduree|shape|slow|vanish | remove | show | quit";
  if (w.empty()) return {usage, false, false};
  long seg, n;
  float v;
  if (w[0] == "set" && w.size() == 4 && ReadLong(w[2], &seg) && ReadFloat(w[3], &v)) {
    Channel* c = p.Find(w[1]);
    if (!c || seg < 0 || static_cast<size_t>(seg) >= c->values.size())
      return {"no such channel or segment", false, false};
    c->values[seg] = std::clamp(v, c->min, c->max);
    return {Printf("%s segment %ld = %.1f", c->name.c_str(), seg, c->values[seg]), true};
  }
  if (w[0] == "duration" && w.size() == 3 && ReadLong(w[1], &seg) && ReadLong(w[2], &n) && n >= 0) {
    if (seg < 0 || static_cast<size_t>(seg) >= p.durations.size()) return {"no such segment", false, false};
    p.durations[seg] = n;
    return {Printf("segment %ld lasts %ld s", seg, n), true};
  }
  if (w[0] == "count" && w.size() == 2 && ReadLong(w[1], &n) && n >= 0) {
    p.count = n;
    return {Printf("loop 0 count %ld", n), true};
  }
  if (w[0] == "fault" && w.size() == 2) {
    if (auto f = ParseFault(w[1])) {
      fault = *f;
      return {std::string("fault ") + FaultName(fault)};
    }
  }
  if (w[0] == "show" && w.size() == 1) return {FormatProgram(p)};
  return {usage, false, false};
}

}  // namespace progeditor
