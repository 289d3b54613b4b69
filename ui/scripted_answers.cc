// The script of answers that modal windows and message boxes take in the order they appear:
// $QR_UI_ANSWERS, read once, or what the program scripts itself.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "ui/backend.h"

namespace ui {
namespace {

std::mutex g_mu;
std::deque<int> g_script;
bool g_loaded = false;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != b[i]) return false;
  return true;
}

// An answer word: a button name, or a control id from 1 to 65535. 0 when it is neither.
int AnswerId(std::string_view word) {
  static const std::pair<const char*, int> names[] = {
      {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
      {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
  for (auto& [n, id] : names)
    if (SameWord(word, n)) return id;
  int id = 0;
  auto r = std::from_chars(word.data(), word.data() + word.size(), id);
  bool whole = r.ec == std::errc() && r.ptr == word.data() + word.size();
  return whole && id >= 1 && id <= 0xFFFF ? id : 0;
}

void LoadOnce() {
  if (g_loaded) return;
  g_loaded = true;
  const char* env = std::getenv("QR_UI_ANSWERS");
  if (!env) return;
  std::string error;
  std::vector<int> answers = headless::ParseAnswers(env, &error);
  if (!error.empty()) std::fprintf(stderr, "ui: QR_UI_ANSWERS: %s\n", error.c_str());
  g_script.assign(answers.begin(), answers.end());
}

}  // namespace

std::optional<int> TakeScriptedAnswer() {
  std::lock_guard<std::mutex> lock(g_mu);
  LoadOnce();
  if (g_script.empty()) return std::nullopt;
  int a = g_script.front();
  g_script.pop_front();
  return a;
}

namespace headless {

// A word that is not an answer ends the script there: the answers after it would otherwise
// fall on other windows than the ones they were written for.
std::vector<int> ParseAnswers(std::string_view text, std::string* error) {
  std::vector<int> out;
  if (error) error->clear();
  if (Trimmed(text).empty()) return out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view word = Trimmed(text.substr(start, comma - start));
    int id = AnswerId(word);
    if (id == 0) {
      if (error)
        *error = "\"" + std::string(word) +
                 "\" is not an answer (ok, cancel, yes, no, abort, retry, ignore or a control id "
                 "1-65535); it and the answers after it are left out";
      break;
    }
    out.push_back(id);
    start = comma + 1;
  }
  return out;
}

void ScriptAnswers(std::vector<int> answers) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_loaded = true;  // the program's own script replaces the environment's
  g_script.assign(answers.begin(), answers.end());
}

}  // namespace headless
}  // namespace ui
