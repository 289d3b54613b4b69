// The drivers' information window on its own, for the tests under Xvfb. argv[1] is a report
// file: the window writes its four texts and the screen rectangle of its OK button there.
#include <cstdio>
#include <fstream>

#include "drivercore/info_window.h"

namespace {

class Reported : public drivercore::TDialogVersion {
 public:
  explicit Reported(std::string report) : report_(std::move(report)) {}
  void SetupWindow() override {
    TDialogVersion::SetupWindow();
    std::ofstream f(report_);
    for (int id : {103, 105, 102, 101}) f << id << '=' << GetItemText(id) << '\n';
    int x, y;
    Position(&x, &y);
    const ui::Control& ok = Template().controls.back();
    f << "rect 1 " << x + ok.x * geo.cx / 4 << ' ' << y + ok.y * geo.cy / 8 << ' ' << ok.w * geo.cx / 4 << ' '
      << ok.h * geo.cy / 8 << '\n';
  }

 private:
  std::string report_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: InfoWindowDemo REPORT-FILE\n");
    return 2;
  }
  Reported w(argv[1]);
  return w.Execute();
}
