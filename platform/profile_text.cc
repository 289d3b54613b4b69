#include "platform/profile_text.h"

#include <cstdint>

#include "platform/codepage.h"
#include "platform/text.h"

namespace plat::profile_text {
namespace {

enum class Kind { Other, Section, Key };

struct Line {
  size_t begin = 0, end = 0, next = 0;  // text [begin, end), line break [end, next)
  Kind kind = Kind::Other;
  std::string_view name;  // section or key name, trimmed
  size_t valueBegin = 0;  // just after '='
};

constexpr size_t kNone = static_cast<size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }


Line Classify(std::string_view text, size_t begin, size_t end, size_t next) {
  Line l{begin, end, next};
  std::string_view t = TrimBlanks(text.substr(begin, end - begin));
  if (t.empty() || t[0] == ';') return l;
  size_t close = t.find(']');
  if (t[0] == '[' && close != std::string_view::npos) {
    l.kind = Kind::Section;
    l.name = TrimBlanks(t.substr(1, close - 1));
    return l;
  }
  std::string_view raw = text.substr(begin, end - begin);
  size_t eq = raw.find('=');
  if (eq == std::string_view::npos || TrimBlanks(raw.substr(0, eq)).empty()) return l;
  l.kind = Kind::Key;
  l.name = TrimBlanks(raw.substr(0, eq));
  l.valueBegin = begin + eq + 1;
  return l;
}

std::vector<Line> Parse(std::string_view text) {
  std::vector<Line> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t nl = text.find('\n', begin);
    size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end > begin && text[end - 1] == '\r') --end;
    lines.push_back(Classify(text, begin, end, next));
    begin = next;
  }
  return lines;
}

// Index of the first header named section, or kNone.
size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Kind::Section && Cp1252EqualNoCase(lines[i].name, section)) return i;
  return kNone;
}

// One past the last line of the section whose header is at h.
size_t SectionEnd(const std::vector<Line>& lines, size_t h) {
  size_t i = h + 1;
  while (i < lines.size() && lines[i].kind != Kind::Section) ++i;
  return i;
}

size_t FindKey(const std::vector<Line>& lines, size_t h, std::string_view key) {
  for (size_t i = h + 1, e = SectionEnd(lines, h); i < e; ++i)
    if (lines[i].kind == Kind::Key && Cp1252EqualNoCase(lines[i].name, key)) return i;
  return kNone;
}

// The file's own line break: that of its first line, CRLF when it has none.
std::string_view LineBreak(std::string_view text) {
  size_t nl = text.find('\n');
  if (nl == std::string_view::npos || nl == 0 || text[nl - 1] != '\r') {
    return nl == std::string_view::npos ? "\r\n" : "\n";
  }
  return "\r\n";
}

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Cp1252Upper(c);
  return out;
}

std::string Unquote(std::string_view v) {
  v = TrimBlanks(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

bool Writable(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
  auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (section.empty() || key.empty() || breaks(section) || breaks(key)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (key.find('=') != std::string_view::npos || key[0] == '[' || key[0] == ';') return false;
  return !value || !breaks(*value);
}

}  // namespace

int LeadingInt(std::string_view value, int def) {
  value = TrimBlanks(value);
  if (value.empty()) return def;
  size_t i = 0;
  bool negative = value[0] == '-';
  if (value[0] == '-' || value[0] == '+') ++i;
  uint32_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10 + static_cast<uint32_t>(value[i] - '0');
  if (negative) n = 0u - n;
  return static_cast<int>(n);
}

// Duplicates are left out: only the first section of a name, and the first key of a name in
// it, can be read.
Index::Index(std::string_view text) {
  Section* current = nullptr;  // null before the first section and inside duplicates
  for (const Line& l : Parse(text)) {
    if (l.kind == Kind::Section) {
      auto [it, added] = sections_.try_emplace(Folded(l.name));
      current = added ? &it->second : nullptr;
      if (added) sectionNames_.emplace_back(l.name);
    } else if (l.kind == Kind::Key && current) {
      std::string value = Unquote(text.substr(l.valueBegin, l.end - l.valueBegin));
      if (current->values.try_emplace(Folded(l.name), std::move(value)).second) current->keyNames.emplace_back(l.name);
    }
  }
}

std::optional<std::string> Index::Lookup(std::string_view section, std::string_view key) const {
  auto s = sections_.find(Folded(TrimBlanks(section)));
  if (s == sections_.end()) return std::nullopt;
  auto k = s->second.values.find(Folded(TrimBlanks(key)));
  if (k == s->second.values.end()) return std::nullopt;
  return k->second;
}

std::vector<std::string> Index::Keys(std::string_view section) const {
  auto s = sections_.find(Folded(TrimBlanks(section)));
  return s == sections_.end() ? std::vector<std::string>{} : s->second.keyNames;
}

std::optional<std::string> SetKey(std::string_view text, std::string_view section,
                                  std::string_view key, std::optional<std::string_view> value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (!Writable(section, key, value)) return std::nullopt;
  std::string_view br = LineBreak(text);
  auto lines = Parse(text);
  size_t h = FindSection(lines, section);
  std::string out(text);
  if (h == kNone) {
    if (!value) return out;
    if (!out.empty() && out.back() != '\n') out += br;
    return out.append("[").append(section).append("]").append(br).append(key).append("=").append(*value).append(br);
  }
  size_t k = FindKey(lines, h, key);
  if (!value) {
    // Every line of the key goes, from the last so that earlier offsets stay valid.
    for (size_t i = SectionEnd(lines, h); i-- > h + 1;)
      if (lines[i].kind == Kind::Key && Cp1252EqualNoCase(lines[i].name, key))
        out.erase(lines[i].begin, lines[i].next - lines[i].begin);
    return out;
  }
  if (k != kNone) {
    // Keep the key as written and the blanks after '='; replace the rest of the line.
    size_t from = lines[k].valueBegin;
    while (from < lines[k].end && IsBlank(text[from])) ++from;
    return out.replace(from, lines[k].end - from, *value);
  }
  size_t after = h;
  for (size_t i = h + 1, e = SectionEnd(lines, h); i < e; ++i)
    if (lines[i].kind == Kind::Key) after = i;
  std::string insert;
  size_t at = lines[after].next;
  if (text[at - 1] != '\n') insert += br;  // last line without a break
  insert.append(key).append("=").append(*value).append(br);
  return out.insert(at, insert);
}

std::string DeleteSection(std::string_view text, std::string_view section) {
  section = TrimBlanks(section);
  auto lines = Parse(text);
  std::string out(text);
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].kind != Kind::Section || !Cp1252EqualNoCase(lines[i].name, section)) continue;
    size_t e = SectionEnd(lines, i);
    size_t stop = e < lines.size() ? lines[e].begin : text.size();
    out.erase(lines[i].begin, stop - lines[i].begin);
  }
  return out;
}

}  // namespace plat::profile_text
