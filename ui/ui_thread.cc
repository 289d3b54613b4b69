// The one UI thread of the process and the choice of backend.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/process.h"
#include "ui/backend.h"

namespace ui {
namespace {

std::thread::id g_uiThread;

Backend* Choose() {
  const char* forced = std::getenv("QR_UI");
  std::string want = forced ? forced : "";
  if (want != "headless") {
    if (auto b = MakeFltkBackend()) return b.release();
    if (want == "fltk") std::fprintf(stderr, "ui: QR_UI=fltk but no display; running headless\n");
  }
  return MakeHeadlessBackend().release();
}

Backend* g_backend = nullptr;

// At exit, before the libraries' destructors (Xlib frees its locks in its own), the UI thread
// is parked outside every library call. An exit called on the UI thread (a handler ending the
// process) needs nothing: that thread is the one exiting.
void ParkUiThread() {
  if (std::this_thread::get_id() == g_uiThread) return;
  auto parked = std::make_shared<std::promise<void>>();
  std::future<void> done = parked->get_future();
  g_backend->Post([parked] {
    parked->set_value();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  });
  // A handler still busy (a long poll) gets a moment, not the power to hold the exit.
  done.wait_for(std::chrono::seconds(2));
}

// Made once and never destroyed: the UI thread runs until the process ends.
Backend* Start() {
  Backend* b = Choose();
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  std::thread t([b, &ready] {
    b->Prepare();
    g_uiThread = std::this_thread::get_id();
    ready.set_value();  // the last use of ready: Start() may return right after it
    b->RunUntil([] { return false; });
  });
  t.detach();
  started.get();
  g_backend = b;
  std::atexit(ParkUiThread);
  return b;
}

}  // namespace

Backend& TheBackend() {
  static Backend* b = Start();
  return *b;
}

BackendKind ActiveBackend() { return TheBackend().Kind(); }

bool OnUiThread() {
  TheBackend();
  return std::this_thread::get_id() == g_uiThread;
}

void RunOnUi(const std::function<void()>& f) {
  if (OnUiThread()) {
    f();
    return;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  TheBackend().Post([&] {
    f();
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return done; });
}

void LogUi(std::string_view line) {
  std::string l(line);
  l += '\n';
  // The terminal reads UTF-8; the log file keeps the texts' own cp1252.
  std::string shown = plat::Cp1252ToUtf8(l);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  if (const char* path = std::getenv("QR_UI_LOG")) plat::AppendToFileRaw(path, l.data(), l.size());
}

}  // namespace ui
