// A test stand-in for the programs of one PC: it reads commands on stdin, one a line, works on
// its instance's variable manager and answers one line each. Variables it creates are its own
// (it is their creator module) and live as long as it runs.
//   create NAME TYPE [shared]    -> index
//   many PREFIX COUNT            -> count  (numeric PREFIX0..PREFIXn-1, value = number)
//   touch PREFIX COUNT EVERY     -> changed (adds 1 to every EVERY-th of PREFIX0..COUNT-1)
//   set NAME VALUE               -> ok | fail   (text for text variables)
//   get NAME                     -> value | missing
//   maxvar                       -> the table's size (0 while no manager runs)
//   state NAME                   -> locked,creator-module-name,shared | missing
//   remove NAME | rename OLD NEW | close NAME -> ok | fail
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "chanmgr/chanmgr.h"

namespace {

std::string Value(int i) {
  char text[180] = "";
  if (GetTypeV(i) == kTypeText) {
    GetV(i, text, sizeof text);
    return text;
  }
  float v = 0;
  GetV(i, &v, 0);
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, name, arg;
  in >> cmd >> name;
  std::getline(in >> std::ws, arg);
  int i = SearchV(name.c_str());
  if (cmd == "create") {
    int idx = CreateV(name.c_str(), std::atoi(arg.c_str()), arg.find("shared") != std::string::npos);
    return std::to_string(idx);
  }
  if (cmd == "many") {
    int n = std::atoi(arg.c_str()), made = 0;
    for (int k = 0; k < n; ++k) {
      int idx = CreateV((name + std::to_string(k)).c_str(), kTypeNumeric, false);
      float v = float(k);
      made += idx >= 0 && SetV(idx, &v, false, 0, 0);
    }
    return std::to_string(made);
  }
  if (cmd == "churn") {  // n variables each created and removed at once: never seen by a poll
    int n = std::atoi(arg.c_str()), done = 0;
    for (int k = 0; k < n; ++k) {
      int idx = CreateV((name + std::to_string(k)).c_str(), kTypeNumeric, false);
      done += idx >= 0 && RemoveV(idx) && CloseV(idx, true);
    }
    return std::to_string(done);
  }
  if (cmd == "maxvar") return std::to_string(GetMAXVAR());
  if (cmd == "touch") {
    int n = 0, every = 1, changed = 0;
    std::sscanf(arg.c_str(), "%d %d", &n, &every);
    for (int k = 0; k < n; k += every) {
      int idx = SearchV((name + std::to_string(k)).c_str());
      float v = 0;
      GetV(idx, &v, 0);
      v += 1;
      changed += SetV(idx, &v, false, 0, 0);
    }
    return std::to_string(changed);
  }
  if (cmd == "get") return i < 0 ? "missing" : Value(i);
  if (cmd == "state") {
    VarInfo info{};
    if (i < 0 || !GetVarInfo(i, &info)) return "missing";
    std::string creator = info.creator >= 0 ? GetModuleName(info.creator) : "-";
    return std::string(info.locked ? "locked" : "open") + "," + creator + "," +
           (GetPtrVar()[i].shared ? "shared" : "-");
  }
  if (i < 0) return "fail";
  if (cmd == "set") {
    if (GetTypeV(i) == kTypeText) return SetV(i, arg.c_str(), true, 0, 0) ? "ok" : "fail";
    float v = std::strtof(arg.c_str(), nullptr);
    return SetV(i, &v, true, 0, 0) ? "ok" : "fail";
  }
  if (cmd == "remove") return RemoveV(i) ? "ok" : "fail";
  if (cmd == "rename") return RenameV(i, arg.c_str()) ? "ok" : "fail";
  if (cmd == "close") return CloseV(i, true) ? "ok" : "fail";
  return "unknown";
}

}  // namespace

int main() {
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "quit") break;
    std::cout << Run(line) << std::endl;
  }
  return 0;
}
