// Threads with the priorities the programs ask for, process affinity and yielding.
#pragma once
#include <functional>

#include "platform/thread_queue.h"

namespace plat {

enum class ThreadPriority { Idle, Lowest, Normal, AboveNormal, TimeCritical };

// Sets the calling thread's priority. TimeCritical is SCHED_FIFO when the process may use it
// (root, CAP_SYS_NICE or RLIMIT_RTPRIO); otherwise the thread stays at normal priority and one
// line says so on stderr, once per process. Lowest and Idle lower the thread's nice value;
// AboveNormal raises it when allowed. Returns true when the requested priority was applied.
bool SetCurrentThreadPriority(ThreadPriority p);

// Starts a detached thread running fn and returns its id once the thread runs (its queue is
// already created, so messages posted to it right away are kept, and its alternate stack for
// the crash filter is set up). 0 on failure.
ThreadId StartThread(std::function<void()> fn, ThreadPriority p = ThreadPriority::Normal);

// Binds the whole process to the CPUs of the mask (bit 0 = CPU 0). false on failure.
bool SetProcessAffinityMask(unsigned long mask);

// Gives up the rest of the time slice.
void YieldThread();

}  // namespace plat
