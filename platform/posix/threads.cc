#include "platform/threads.h"

#include "platform/crash_filter.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace plat {
namespace {

// High enough to run ahead of every normal thread, low enough to leave the kernel's own
// real-time threads and an operator's emergency tools above us.
constexpr int kFifoPriority = 10;

// Nice values of the calling thread (Linux applies setpriority on a TID to that thread only).
int NiceOf(ThreadPriority p) {
  switch (p) {
    case ThreadPriority::Idle:
      return 19;
    case ThreadPriority::Lowest:
      return 10;
    case ThreadPriority::AboveNormal:
      return -5;
    default:
      return 0;
  }
}

bool SetNice(int nice) { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0; }

bool SetPolicy(int policy, int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

bool SetTimeCritical() {
  rlimit rt{};
  int priority = kFifoPriority;
  // Without root, RLIMIT_RTPRIO caps the priority we may ask for.
  if (geteuid() != 0 && getrlimit(RLIMIT_RTPRIO, &rt) == 0 && rt.rlim_cur != RLIM_INFINITY &&
      rt.rlim_cur > 0) {
    priority = std::min<int>(priority, static_cast<int>(rt.rlim_cur));
  }
  if (SetPolicy(SCHED_FIFO, priority)) return true;
  static std::once_flag told;
  std::call_once(told, [] {
    std::fprintf(stderr,
                 "quorrel: time-critical threads run at normal priority "
                 "(SCHED_FIFO needs root, CAP_SYS_NICE or RLIMIT_RTPRIO)\n");
  });
  return false;
}

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority p) {
  if (p == ThreadPriority::TimeCritical) return SetTimeCritical();
  bool policy = SetPolicy(SCHED_OTHER, 0);
  return SetNice(NiceOf(p)) && policy;
}

ThreadId StartThread(std::function<void()> fn, ThreadPriority p) {
  std::promise<ThreadId> started;
  std::future<ThreadId> id = started.get_future();
  try {
    std::thread([fn = std::move(fn), p, &started]() mutable {
      if (!EnsureMessageQueue()) {
        started.set_value(0);
        return;
      }
      if (p != ThreadPriority::Normal) SetCurrentThreadPriority(p);
      PrepareThreadForCrashFilter();            // so that a stack overflow here is reported too
      started.set_value(GetCurrentThreadId());  // `started` is gone after this line
      fn();
    }).detach();
  } catch (const std::system_error&) {
    return 0;
  }
  return id.get();
}

bool SetProcessAffinityMask(unsigned long mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (unsigned cpu = 0; cpu < sizeof mask * 8; ++cpu) {
    if (mask & (1ul << cpu)) CPU_SET(cpu, &set);
  }
  // sched_setaffinity binds one thread: bind every thread the process has (new threads inherit).
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  bool ok = true;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    ok = sched_setaffinity(static_cast<pid_t>(std::atoi(e->d_name)), sizeof set, &set) == 0 && ok;
  }
  closedir(tasks);
  return ok;
}

void YieldThread() { sched_yield(); }

}  // namespace plat
