// 128 equipment PCs on one machine (each only a variable manager and Linkserv): all mirrored,
// then a third of them stopped and started again; the supervisor neither leaks memory nor
// descriptors over the round.
#include <cstdio>
#include <set>

#include "tests/supervisor/site.h"

namespace supervisor_e2e {
namespace {

constexpr int kEquipment = 128;

std::string Name(int i) {
  char n[16];
  std::snprintf(n, sizeof n, "E%03d", i + 1);
  return n;
}

std::string Mirror(int i) {
  char n[32];
  std::snprintf(n, sizeof n, "%04d.Temper_V", i + 1);
  return n;
}

class ManyEquipment : public Site {
 protected:
  // The number of equipment whose value one of the slots mirrors. A dropped computer comes back
  // in the first free slot when a scan pass reaches it: a pass that runs while the servers are
  // being restarted can give two of them each other's former slots.
  int Mirrored() {
    std::set<std::string> seen;
    for (int i = 0; i < kEquipment; ++i) {
      std::string v = super_->Agent("get " + Mirror(i));
      int n = std::atoi(v.c_str());
      if (n >= 1 && n <= kEquipment && v == std::to_string(n)) seen.insert(v);
    }
    return int(seen.size());
  }
  int Missing() {
    int n = 0;
    for (int i = 0; i < kEquipment; ++i) n += super_->Agent("get " + Mirror(i)) == "missing";
    return n;
  }
  // Open descriptors and resident kB of the supervisor, read between two scan passes.
  void Measure(pid_t pid, int* fds, long* rssKb) {
    ASSERT_TRUE(Sees("NetworkScan", "0", 30000));
    *fds = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
      ++*fds;
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    *rssKb = std::atol(status.c_str() + status.find("VmRSS:") + 6);
  }
};

TEST_F(ManyEquipment, ThirdStoppedAndRestartedIsDroppedAndComesBackWithoutGrowth) {
  std::vector<std::string> names;
  std::string list;
  for (int i = 0; i < kEquipment; ++i) {
    names.push_back(Name(i));
    list += Name(i) + (i + 1 < kEquipment ? "," : "");
  }
  MakePcs(names, 64, 50, true);
  for (int i = 0; i < kEquipment; ++i) {
    Create(*equipment_[size_t(i)], {"Temper_V", "num"});
    ASSERT_EQ(equipment_[size_t(i)]->Start("chanctl", {"set", "Temper_V", std::to_string(i + 1)}).Wait(5000),
              0);
    Serve(size_t(i));
  }
  WriteSettings("[VarCommon]\nvar1=Temper_V\n[Network]\nLABO=" + list + "\n");
  StartSupervisor();
  ASSERT_TRUE(WaitUntil([&] { return Mirrored() == kEquipment; }, 60000)) << Mirrored();
  pid_t pid = SupervisorPid();
  ASSERT_GT(pid, 0);
  int fdsBefore = 0, fdsAfter = 0;
  long rssBefore = 0, rssAfter = 0;
  Measure(pid, &fdsBefore, &rssBefore);

  for (int i = 0; i < kEquipment; i += 3) servers_[size_t(i)].Kill();
  const int stopped = (kEquipment + 2) / 3;
  EXPECT_TRUE(WaitUntil([&] { return Missing() == stopped; }, 20000)) << Missing();
  EXPECT_EQ(Mirrored(), kEquipment - stopped);
  for (int i = 0; i < kEquipment; i += 3) Serve(size_t(i));
  // They come back at the next scan pass, in the slots that were freed.
  EXPECT_TRUE(WaitUntil([&] { return Mirrored() == kEquipment; }, 60000)) << Mirrored();

  Measure(pid, &fdsAfter, &rssAfter);
  std::printf("supervisor: %d descriptors and %ld kB before, %d and %ld kB after\n", fdsBefore, rssBefore,
              fdsAfter, rssAfter);
  EXPECT_LE(fdsAfter, fdsBefore);
  EXPECT_LT(rssAfter - rssBefore, 4096);
}

}  // namespace
}  // namespace supervisor_e2e
