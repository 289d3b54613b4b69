#include "drivers/emul232/emulator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "drivers/emul232/value_table.h"
#include "platform/codepage.h"
#include "platform/profile_text.h"

namespace emul232 {
namespace {

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// The decimal integer the text begins with (atoi), 0 when none.
int LeadingInt(std::string_view text) { return plat::profile_text::LeadingInt(text, 0); }

// The decimal number the text begins with (as atof reads it, blanks first, anything after it
// ignored); nullopt when it begins with none ("nan" and "inf" are none) or is beyond a double.
std::optional<double> LeadingDecimal(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  if (!digit(i) && !(i < text.size() && text[i] == '.' && digit(i + 1))) return std::nullopt;
  double value = 0;
  auto [end, error] =
      std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  (void)end;
  if (error != std::errc()) return std::nullopt;
  return negative ? -value : value;
}

// The integer part of a variable's value; out-of-range values stop at the ends of the range.
int ToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

std::string HoursMinutesSeconds(const char* format, int seconds) {
  int hours = seconds / 3600;
  return Printf(format, hours, (seconds - hours * 3600) / 60, seconds % 60);
}

std::string_view ValuePart(std::string_view rowText) {
  size_t eq = rowText.find('=');
  return eq == std::string_view::npos ? rowText : rowText.substr(eq + 1);
}

char Upper(std::string_view line, size_t i) { return i < line.size() ? plat::Cp1252Upper(line[i]) : '\0'; }

constexpr const char* kKeptNames[] = {"Numeroseg", "Marche_Arret", "Defaut", "Programme En Cours"};

}  // namespace

std::optional<Template> ParseTemplate(std::string_view text) {
  Template t;
  size_t from = 0;
  for (;;) {
    size_t open = text.find('[', from);
    if (open == std::string_view::npos || t.rows.size() == kMaxFields) {
      t.literals.emplace_back(text.substr(from));
      return t;
    }
    size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    t.literals.emplace_back(text.substr(from, open - from));
    t.rows.push_back(LeadingInt(text.substr(open + 1, close - open - 1)));
    from = close + 1;
  }
}

std::string ApplyFormat(std::string_view value, std::string_view format) {
  if (format.empty() || format[0] != '#') return std::string(value);
  size_t dot = format.find('.');
  int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(format.size() - dot - 1);
  std::optional<double> number = LeadingDecimal(value);
  if (!number) return std::string(value);
  return Printf("%.*f", decimals, *number);
}

// A variable for one request: one of the run's own, or opened now and closed at the end.
class Emulator::Var {
 public:
  Var(Emulator& e, const char* name) : vars_(e.vars_), id_(e.Kept(name)) {
    if (id_ >= 0) return;
    id_ = vars_.Open(name);
    owned_ = id_ >= 0;
  }
  Var(Emulator& e, int keptId) : vars_(e.vars_), id_(keptId) {}
  ~Var() {
    if (owned_) vars_.Close(id_);
  }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;

  bool Ok() const { return id_ >= 0; }
  std::optional<float> Float() {
    float v = 0;
    if (!Ok() || !vars_.ReadFloat(id_, &v)) return std::nullopt;
    return v;
  }
  std::optional<std::string> Text(int size) {
    std::string t;
    if (!Ok() || !vars_.ReadText(id_, size, &t)) return std::nullopt;
    return t;
  }
  bool Set(float v, bool notify = true, float second = 0, int32_t time = 0) {
    return Ok() && vars_.Write(id_, v, notify, second, time);
  }
  bool SetText(const std::string& t) { return Ok() && vars_.WriteText(id_, t); }
  float RemainTime() { return vars_.RemainTime(id_); }
  float Slope() { return vars_.Slope(id_); }
  int RampState() { return vars_.RampState(id_); }

 private:
  VarStore& vars_;
  int id_;
  bool owned_ = false;
};

Emulator::Emulator(VarStore& vars, plat::Clock& clock, std::function<std::tm()> localTime)
    : vars_(vars), clock_(clock), localTime_(std::move(localTime)) {}

Emulator::~Emulator() = default;

void Emulator::Attach() {
  numeroseg_ = vars_.Create("Numeroseg");
  if (numeroseg_ >= 0) {
    vars_.Write(numeroseg_, 0, true, 0, 0);
  } else {
    // Made by another program (or an earlier emulator): ours to read, not to reset.
    numeroseg_ = vars_.Open("Numeroseg");
  }
  marche_ = vars_.Open("Marche_Arret");
  defaut_ = vars_.Open("Defaut");
  programme_ = vars_.Open("Programme En Cours");
}

int Emulator::Kept(std::string_view name) const {
  const int ids[] = {numeroseg_, marche_, defaut_, programme_};
  for (size_t i = 0; i < std::size(ids); ++i)
    if (plat::Cp1252EqualNoCase(name, kKeptNames[i])) return ids[i];
  return -1;
}

std::string Emulator::AnswerRequest(std::string_view line) {
  Answer a;
  if (line.size() >= 2 && line[0] == '?') a = RunQuery(line);
  if (line.size() >= 2 && line[0] == '!') a = RunCommand(line);
  if (a.reply == Reply::Clear) return std::string(kClearBody) + std::string(kSuffix);
  std::string body = a.reply == Reply::Text ? a.text : std::string(1, a.reply == Reply::Ack ? kAck : kNak);
  body.resize(std::min(body.size(), kMaxAnswer - kPrefix.size() - kSuffix.size()));
  return std::string(kPrefix) + body + std::string(kSuffix);
}

std::optional<bool> Emulator::Manual() {
  Var m(*this, "TrueManuel");
  std::optional<float> v = m.Float();
  if (!v) return std::nullopt;
  return *v != 0;
}

std::optional<int> Emulator::Running() {
  Var marche(*this, marche_), defaut(*this, defaut_);
  std::optional<float> run = marche.Float();
  std::optional<std::string> fault = defaut.Text(80);
  if (!run || !fault) return std::nullopt;
  int running = ToInt(*run);
  return running == 0 && !fault->empty() ? -1 : running;
}

std::optional<std::string> Emulator::Segment() {
  std::optional<bool> manual = Manual();
  if (!manual) return std::nullopt;
  if (*manual) return Printf("SEG=%i", manualSegments_);
  Var n(*this, "Numeroseg");
  std::optional<float> v = n.Float();
  if (!v) return std::nullopt;
  return Printf("SEG=%i", ToInt(*v));
}

std::optional<std::string> Emulator::FormatRow(int n) {
  const Row& row = TableRow(n);
  switch (row.kind) {
    case RowKind::Empty:
      return std::nullopt;
    case RowKind::Date: {
      std::tm t = localTime_();
      return Printf(row.format, Printf("%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100).c_str());
    }
    case RowKind::SegmentDuration:
      return HoursMinutesSeconds(row.format, segmentDuration_);
    case RowKind::Segment:
      return Segment();
    case RowKind::RampRemaining: {
      Var cons(*this, "Conscuve");
      if (!cons.Ok()) return std::nullopt;
      return HoursMinutesSeconds(row.format, ToInt(cons.RemainTime()));
    }
    case RowKind::Text: {
      Var v(*this, row.name);
      std::optional<std::string> text = v.Text(100);
      if (!text) return std::nullopt;
      return Printf(row.format, text->c_str());
    }
    case RowKind::Duration:
    case RowKind::Plain:
      break;
  }
  Var v(*this, row.name);
  std::optional<float> value = v.Float();
  if (!value) return std::nullopt;
  if (row.kind == RowKind::Duration) return HoursMinutesSeconds(row.format, ToInt(*value));
  double shown = row.onOff ? (*value != 0 ? -1.0 : 0.0) : *value;
  return Printf(row.format, shown);
}

std::optional<std::string> Emulator::Composite() {
  std::string out;
  if (template_.rows.empty()) {
    for (int n : {2, 140, 124, 8, 25, 15}) {
      std::optional<std::string> row = FormatRow(n);
      if (!row) return std::nullopt;
      out.append(ValuePart(*row)).push_back(' ');
    }
    return out;
  }
  out = template_.literals[0];
  for (size_t i = 0; i < template_.rows.size(); ++i) {
    std::optional<std::string> row = FormatRow(template_.rows[i]);
    if (!row) return std::nullopt;
    std::string_view value = ValuePart(*row);
    out += i < formats_.size() ? ApplyFormat(value, formats_[i]) : std::string(value);
    out += template_.literals[i + 1];
  }
  return out;
}

Emulator::Answer Emulator::RunQuery(std::string_view line) {
  // Each case gives the body, or nothing when a variable is missing.
  auto number = [this](const char* name, const char* format) -> std::optional<std::string> {
    Var v(*this, name);
    std::optional<float> value = v.Float();
    if (!value) return std::nullopt;
    return Printf(format, static_cast<double>(*value));
  };
  auto ramp = [this](bool slope) -> std::optional<std::string> {
    Var cons(*this, "Conscuve");
    if (!cons.Ok()) return std::nullopt;
    if (slope) return Printf("PENTC=%.1f", static_cast<double>(cons.Slope()));
    return Printf("RESTE=%.0f", cons.RemainTime() / 60.0 + 0.5);
  };
  std::optional<std::string> body;
  switch (Upper(line, 1)) {
    case 'A': {
      std::optional<int> running = Running();  // needs both of the run's variables
      std::optional<std::string> fault = Var(*this, defaut_).Text(80);
      if (running && fault) body = Printf("ALARME=%i", fault->empty() ? 0 : 1);
      break;
    }
    case 'B':
      body = number("ConsHum", "CHUM=%.0f");
      break;
    case 'C':
      body = number("Conscuve", "CONSIGNE=%.1f");
      break;
    case 'F': {
      std::optional<bool> manual = Manual();
      if (manual && *manual) {
        body = "PROG=PROGRAMME";
      } else if (manual) {
        std::optional<std::string> name = Var(*this, programme_).Text(200);
        if (name) body = "PROG=" + *name;
      }
      break;
    }
    case 'H': {
      std::optional<std::string> fault = Var(*this, defaut_).Text(80);
      if (fault) body = fault->empty() ? "OK" : *fault;
      break;
    }
    case 'I':
      body = Composite();
      break;
    case 'L': {
      char which = Upper(line, 2);
      if (which != 'B' && which != 'H') break;
      Var low(*this, "TminUtil"), high(*this, "TmaxUtil");
      if (!low.Ok() || !high.Ok()) break;
      std::optional<float> v = which == 'B' ? low.Float() : high.Float();
      if (v) body = Printf(which == 'B' ? "Secumini=%.1f" : "Secumaxi=%.1f", static_cast<double>(*v));
      break;
    }
    case 'M': {
      std::optional<int> running = Running();
      if (running) body = Printf("MARCHE=%i", *running);
      break;
    }
    case 'P':
      body = FormatRow(LeadingInt(line.substr(2)));
      break;
    case 'R':
      body = ramp(false);
      break;
    case 'S':
      body = Segment();
      break;
    case 'T':
      body = number("Tcuve", "TETA =%.1f");
      break;
    case 'U':
      body = number("Humcuve", "HUM=%.0f");
      break;
    case 'V':
      body = ramp(true);
      break;
    default:
      break;
  }
  if (!body) return {};
  return {Reply::Text, *body};
}

Emulator::Answer Emulator::WriteRow(int n, std::string_view line) {
  const Row& row = TableRow(n);
  size_t eq = line.find('=');
  if (!row.name || eq == std::string_view::npos) return {};
  // Garbage, "nan" or a value beyond a float never reaches a set point.
  std::optional<double> number = LeadingDecimal(line.substr(eq + 1));
  float value = number ? static_cast<float>(*number) : 0;
  if (!number || !std::isfinite(value)) return {};
  if (row.onOff && value != 0) value = 1;
  Var v(*this, row.name);
  return {v.Set(value) ? Reply::Ack : Reply::Nak, {}};
}

Emulator::Answer Emulator::ManualSegment(std::string_view line) {
  std::optional<bool> manual = Manual();
  if (!manual || !*manual || line.size() < 10) return {};
  Var cons(*this, "Conscuve"), hum(*this, "ConsHum");
  std::optional<float> current = cons.Float();
  if (!current || !hum.Ok()) return {};
  float target = static_cast<float>(LeadingInt(line.substr(2, 4)) * 0.1);
  int32_t seconds = LeadingInt(line.substr(6, 4)) * 60;
  lastManualDuration_ = seconds;
  bool ok =
      seconds != 0 ? cons.Set(*current + 0.00001f, true, target, seconds) : cons.Set(target, true, target, 0);
  if (line.size() > 10) {
    float from = static_cast<float>(LeadingInt(line.substr(10, 2))) + 0.00001f;
    float to = line.size() > 12 ? static_cast<float>(LeadingInt(line.substr(12, 2))) : from;
    ok = (seconds != 0 ? hum.Set(from, true, to, seconds) : hum.Set(to, true, to, 0)) && ok;
  } else {
    ok = hum.Set(0, false) && ok;
  }
  ++manualSegments_;
  return {ok ? Reply::Ack : Reply::Nak, {}};
}

Emulator::Answer Emulator::Cancel() {
  std::optional<bool> manual = Manual();
  Var marche(*this, marche_), cancel(*this, "Annulation_Essai"), page(*this, "PageDashpan");
  if (!manual || !*manual || !marche.Ok() || !cancel.Ok() || !page.Ok()) return {};
  bool ok = marche.Set(0);
  ok = cancel.Set(1) && ok;
  clock_.SleepMs(3000);
  manualSegments_ = 0;
  ok = page.Set(2) && ok;
  return {ok ? Reply::Ack : Reply::Nak, {}};
}

Emulator::Answer Emulator::RunProgram(std::string_view line) {
  Var marche(*this, marche_);
  std::optional<float> running = marche.Float();
  Var program(*this, "Programme en cours");
  if (!running || *running != 0 || !program.Ok()) return {};
  std::string_view name = line.substr(0, line.find('.'));
  // A chamber is never started on a program name that was not taken.
  if (!program.SetText(std::string(name.size() > 3 ? name.substr(3) : std::string_view()))) return {};
  clock_.SleepMs(100);
  return {marche.Set(1) ? Reply::Ack : Reply::Nak, {}};
}

Emulator::Answer Emulator::RunCommand(std::string_view line) {
  auto written = [](bool ok) { return Answer{ok ? Reply::Ack : Reply::Nak, {}}; };
  switch (Upper(line, 1)) {
    case 'A':
      return written(Var(*this, marche_).Set(0));
    case 'M':
      return written(Var(*this, marche_).Set(1));
    case 'C': {
      if (!Var(*this, "PageDashpan").Set(3)) return {};
      manualSegments_ = 0;
      return {Reply::Clear, {}};
    }
    case 'E':
      return written(Var(*this, "PageDashpan").Set(static_cast<float>(LeadingInt(line.substr(2)))));
    case 'I': {
      if (std::optional<Template> t = ParseTemplate(line.substr(2, kMaxTemplateText)))
        template_ = std::move(*t);
      return {Reply::Ack, {}};
    }
    case 'J': {
      formats_.clear();
      std::string_view text = line.size() > 3 ? line.substr(3, kMaxTemplateText) : std::string_view();
      for (size_t from = 0; !text.empty() && from <= text.size() && formats_.size() < kMaxFormats;) {
        size_t comma = std::min(text.find(',', from), text.size());
        formats_.emplace_back(text.substr(from, comma - from));
        from = comma + 1;
      }
      return {Reply::Ack, {}};
    }
    case 'L': {
      char which = Upper(line, 2);
      if (which != 'B' && which != 'H') return {};
      Var low(*this, "TminUtil"), high(*this, "TmaxUtil");
      if (!low.Ok() || !high.Ok()) return {};
      return WriteRow(which == 'B' ? 32 : 33, line);
    }
    case 'P': {
      int n = LeadingInt(line.substr(2));
      if (n < 3 || n >= kRowCount) return {};
      return WriteRow(n, line);
    }
    case 'Q':
      return Cancel();
    case 'R':
      return RunProgram(line);
    case 'S':
      return ManualSegment(line);
    default:
      return {};
  }
}

void Emulator::EndOfCycle() {
  if (cycles_++ % 2 == 0) TrackSegment();
}

void Emulator::TrackSegment() {
  std::optional<int> running = Running();
  if (!running) return;
  if (*running <= 0) {
    segmentDuration_ = 0;
    return;
  }
  std::optional<bool> manual = Manual();
  if (manual && *manual) {
    segmentDuration_ = lastManualDuration_.load();
    return;
  }
  Var cons(*this, "Conscuve");
  if (!cons.Ok()) return;
  float remaining = cons.RemainTime();
  if (cons.RampState() != 1) return;
  if (segmentDuration_ == 0 || remaining > lastRemaining_) segmentDuration_ = ToInt(remaining);
  lastRemaining_ = remaining;
}

}  // namespace emul232
