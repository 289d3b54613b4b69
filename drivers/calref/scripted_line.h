// Test doubles of the reference dialogues: a line whose far end answers each command from a table
// (in time for the next poll) and records what the dialogue did, and a calibration program that
// counts what it is told.
#pragma once
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "drivers/calref/reference_dialogue.h"

namespace calref::testing {

class ScriptedLine : public ReferenceLine {
 public:
  bool OpenPort(const std::string& settings) override {
    opened.push_back(settings);
    open = openable;
    return open;
  }
  void ClosePort() override { open = false; }
  void ResetPort() override {
    ++resets;
    input.clear();
  }
  bool WriteLine(std::string_view text) override {
    written.emplace_back(text);
    auto a = answers.find(std::string(text));
    if (open && !silent && a != answers.end()) input.push_back(a->second);
    return open;
  }
  bool ReadLine(std::string* line) override {
    std::string bytes;
    while (!input.empty()) bytes += Take(input.front().size());
    size_t cr = bytes.find('\r');
    *line = bytes.substr(0, cr);
    return cr != std::string::npos;
  }
  // Each read gives the next piece the far end sent (cut to the room given).
  uint32_t ReadRaw(char* buffer, uint32_t size) override {
    if (!open || input.empty()) return 0;
    std::string piece = Take(size);
    piece.copy(buffer, piece.size());
    return static_cast<uint32_t>(piece.size());
  }

  int Sent(const std::string& command) const {
    return static_cast<int>(std::count(written.begin(), written.end(), command));
  }

  bool openable = true;
  bool open = false;
  bool silent = false;
  std::map<std::string, std::string> answers;
  std::deque<std::string> input;  // pieces as they will be read
  std::vector<std::string> written, opened;
  int resets = 0;

 private:
  std::string Take(size_t size) {
    std::string piece = input.front().substr(0, size);
    input.front().erase(0, piece.size());
    if (input.front().empty()) input.pop_front();
    return piece;
  }
};

class CountingBench : public Bench {
 public:
  void ScriptCompiled() override { ++compiled; }
  bool Running() override { return running; }
  void ReportFailure() override { ++failures; }
  void ReportRestart() override { ++restarts; }

  bool running = false;
  int compiled = 0, failures = 0, restarts = 0;
};

}  // namespace calref::testing
