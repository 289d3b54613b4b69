// What the backends of gpib.h share: the per-thread status of the last call.
#pragma once
#include <memory>
#include <string>

#include "hw/gpib/gpib.h"

namespace gpib::detail {

// A library whose calls keep their status per thread with Record().
class ThreadStatusLibrary : public Library {
 public:
  int ibsta() override;
  int iberr() override;
  long ibcnt() override;

 protected:
  // Keeps the status of the calling thread's call and gives sta back.
  static int Record(int sta, int err, long cnt);
  // A failed call: ERR with this error code, the count 0.
  static int Fail(int err) { return Record(ERR, err, 0); }
};

// Says once per process and reason on stderr why no board can be found.
void TellProblem(const std::string& text);

std::unique_ptr<Library> MakeLinuxGpib(std::string file);
std::unique_ptr<Library> MakeSimulated(std::string socketPath);

}  // namespace gpib::detail
