// The headless backend: windows are their models only; tasks and timers run on the UI thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "ui/backend.h"

namespace ui {
namespace {

using Clock = std::chrono::steady_clock;

class HeadlessBackend : public Backend {
 public:
  BackendKind Kind() const override { return BackendKind::Headless; }

  void Post(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_all();
  }

  // Posted tasks first; a timer fires only when no task waits (timers are the lowest
  // priority, as in any message loop).
  void RunUntil(const std::function<bool()>& done) override {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mu_);
        if (tasks_.empty()) {
          Timer* due = NextTimer();
          if (!due) {
            cv_.wait(lock);
            continue;
          }
          if (Clock::now() < due->next) {
            cv_.wait_until(lock, due->next);
            continue;
          }
          due->next = Clock::now() + due->period;
          task = due->tick;
        } else {
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
      }
      task();
    }
  }

  uint64_t AddTimer(uint32_t periodMs, std::function<void()> tick) override {
    std::lock_guard<std::mutex> lock(mu_);
    uint64_t id = ++lastTimer_;
    auto period = std::chrono::milliseconds(periodMs);
    timers_[id] = Timer{period, Clock::now() + period, std::move(tick)};
    return id;
  }

  void RemoveTimer(uint64_t timer) override {
    std::lock_guard<std::mutex> lock(mu_);
    timers_.erase(timer);
  }

  bool Open(Dialog& d) override {
    HeadlessBaseUnits(d.Template().font, &d.geo.cx, &d.geo.cy);
    int sw, sh;
    Screen(&sw, &sh);
    PlaceWindow(d, sw, sh);
    return true;
  }
  void Show(Dialog& d) override { LogUi("window\t" + d.Template().caption); }
  void Close(Dialog&) override {}
  void Refresh(Dialog&, int) override {}
  void Screen(int* w, int* h) override {
    *w = 1280;
    *h = 1024;
  }
  bool Visible(Dialog&) override { return true; }

 private:
  struct Timer {
    Clock::duration period;
    Clock::time_point next;
    std::function<void()> tick;
  };
  Timer* NextTimer() {
    Timer* best = nullptr;
    for (auto& [id, t] : timers_)
      if (!best || t.next < best->next) best = &t;
    return best;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::map<uint64_t, Timer> timers_;
  uint64_t lastTimer_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

// The base units Windows gives the usual dialog fonts: 6 x 13 pixels at 8 points.
void HeadlessBaseUnits(const Font& f, int* cx, int* cy) {
  int pt = f.pointSize > 0 ? f.pointSize : 8;
  *cx = (pt * 6 + 4) / 8;
  *cy = (pt * 13 + 4) / 8;
}

void PlaceWindow(Dialog& d, int screenW, int screenH) {
  const DialogTemplate& t = d.Template();
  Dialog::Geometry& g = d.geo;
  g.w = t.w * g.cx / 4;
  g.h = t.h * g.cy / 8;
  if (t.style & (wstyle::Centered | wstyle::CenterMouse)) {
    g.x = (screenW - g.w) / 2;
    g.y = (screenH - g.h) / 2;
    return;
  }
  g.x = t.x * g.cx / 4;
  g.y = t.y * g.cy / 8;
  if (Dialog* p = d.Parent()) {
    g.x += p->geo.x;
    g.y += p->geo.y;
  }
}

}  // namespace ui
