#include "sim/line/line_model.h"

#include <cstdlib>

namespace sim {

std::string UnescapeText(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 == t.size()) {
      out += t[i];
      continue;
    }
    char c = t[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == '0') out += '\0';
    else if (c == 'x' && i + 2 < t.size()) {
      out += static_cast<char>(std::strtol(std::string(t.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

std::optional<std::vector<LineReply>> ParseReplyTable(std::string_view text, std::string* error) {
  std::vector<LineReply> table;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      *error = "line " + std::to_string(number) + ": no TAB between request and reply";
      return std::nullopt;
    }
    table.push_back({UnescapeText(line.substr(0, tab)), UnescapeText(line.substr(tab + 1))});
  }
  return table;
}

std::vector<std::string> LineModel::Receive(std::string_view bytes) {
  std::vector<std::string> lines;
  for (char c : bytes) {
    if (c != '\r' && c != '\n') {
      partial_ += c;
      continue;
    }
    if (!partial_.empty()) lines.push_back(partial_);
    partial_.clear();
  }
  return lines;
}

std::string LineModel::Answer(const std::string& request, const LineFaults& faults) {
  if (faults.silent) return {};
  const LineReply* found = nullptr;
  for (const auto& r : table_) {
    if (r.request == request) {
      found = &r;
      break;
    }
    if (r.request == "*" && !found) found = &r;
  }
  if (!found) return {};
  std::string reply = faults.garbage ? Noise(found->reply.size() + 1, &noise_) : found->reply;
  return reply + eol_;
}

void LineModel::SetReply(const std::string& request, const std::string& reply) {
  for (auto& r : table_)
    if (r.request == request) return void(r.reply = reply);
  table_.insert(table_.begin(), {request, reply});
}

std::string Noise(size_t count, uint32_t* seed) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    *seed = *seed * 1103515245u + 12345u;
    out += static_cast<char>('!' + (*seed >> 16) % 90);
  }
  return out;
}

}  // namespace sim
