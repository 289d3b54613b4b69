// The progress window of the updates: a modeless window from a template of the program's
// resource library. Control 102 shows the source path being copied; where the template has them,
// progress bar 103 and text 104 show how far the work is ("12 / 40": files done of files found).
// The same count and path go to a terminal when one is given.
#pragma once
#include <cstdio>
#include <string>

#include "ui/dialog.h"

namespace cfgtools {

constexpr int kProgressPath = 102;
constexpr int kProgressBar = 103;
constexpr int kProgressCount = 104;

// "12 / 40".
std::string ProgressCount(int done, int total);

class Progress {
 public:
  // terminal: where a user watches (null: nobody).
  Progress(const ui::ResourceModule& library, int templateId, std::FILE* terminal);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void SetTotal(int total);
  void ShowPath(const std::string& path);
  // One more file dealt with (copied, skipped or passed over).
  void FileDone();

  ui::Dialog& Window() { return window_; }

 private:
  void ShowCount();

  ui::Dialog window_;
  std::FILE* terminal_;
  bool open_ = false;
  bool shown_ = false;  // the terminal's line was written: end it
  int done_ = 0;
  int total_ = 0;
  std::string path_;
};

}  // namespace cfgtools
