// Waiting in tests: for a condition, until a deadline generous enough for a loaded machine. A wait
// ends as soon as its condition holds, so the long limit costs nothing when things go well.
#pragma once
#include <functional>
#include <string>

#include "platform/process.h"

namespace plat::testing {

constexpr int kPatienceMs = 20000;

// Polls done every few milliseconds; true once it holds, false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kPatienceMs);

// Waits until the program started as maker has made path (a simulator its pseudo-terminal's link):
// false when maker ended or timeoutMs passed first.
bool WaitForFile(const std::string& path, plat::Process& maker, int timeoutMs = kPatienceMs);

}  // namespace plat::testing
