#include "cfgtools/progress.h"

namespace cfgtools {

std::string ProgressCount(int done, int total) {
  return std::to_string(done) + " / " + std::to_string(total);
}

Progress::Progress(const ui::ResourceModule& library, int templateId, std::FILE* terminal)
    : window_(nullptr, templateId, &library), terminal_(terminal) {
  open_ = window_.Create();
}

Progress::~Progress() {
  if (open_) window_.Destroy();
  if (terminal_ && shown_) {
    std::fputc('\n', terminal_);
    std::fflush(terminal_);
  }
}

void Progress::SetTotal(int total) {
  total_ = total;
  if (open_ && window_.HasItem(kProgressBar)) window_.ProgressSetRange(kProgressBar, 0, total);
  ShowCount();
}

void Progress::ShowPath(const std::string& path) {
  path_ = path;
  if (open_) window_.SetItemText(kProgressPath, path);
}

void Progress::FileDone() {
  ++done_;
  if (open_ && window_.HasItem(kProgressBar)) window_.ProgressSetPos(kProgressBar, done_);
  ShowCount();
}

void Progress::ShowCount() {
  std::string count = ProgressCount(done_, total_);
  if (open_ && window_.HasItem(kProgressCount)) window_.SetItemText(kProgressCount, count);
  if (terminal_) {
    // One line, rewritten in place: carriage return, then the rest of the line erased.
    std::fprintf(terminal_, "\r%s  %s\x1b[K", count.c_str(), path_.c_str());
    std::fflush(terminal_);
    shown_ = true;
  }
}

}  // namespace cfgtools
