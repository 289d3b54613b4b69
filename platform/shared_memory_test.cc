#include "platform/shared_memory.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/instance.h"
#include "platform/instance_test_support.h"

namespace {

// QR_GROUP for the length of a test.
class InstanceGroup {
 public:
  explicit InstanceGroup(const char* name) {
    if (name) setenv("QR_GROUP", name, 1);
    else unsetenv("QR_GROUP");
  }
  ~InstanceGroup() { unsetenv("QR_GROUP"); }
};

std::string OwnGroup() {
  group* g = getgrgid(getegid());
  return g ? g->gr_name : "";
}

mode_t Mode(const std::string& name) {
  struct stat st {};
  return stat(("/dev/shm" + name).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(SharedMemory, OwnerOnlyByDefaultAndGroupSharedOnlyWithTheInstanceGroup) {
  std::string group = OwnGroup();
  ASSERT_FALSE(group.empty());
  std::string owned = plat::ShmName("test.owned"), shared = plat::ShmName("test.shared");
  std::string error;
  {
    InstanceGroup none(nullptr);
    plat::SharedMapping map = plat::CreateSharedMemory(owned, 64, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(Mode(owned), 0600u);
    plat::UnmapSharedMemory(map);
  }
  {
    InstanceGroup instanceGroup(group.c_str());
    plat::SharedMapping map = plat::CreateSharedMemory(shared, 64, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(Mode(shared), 0660u);
    plat::UnmapSharedMemory(map);
    // Both kinds are ours to use under the group.
    for (const std::string& name : {owned, shared}) {
      map = plat::OpenSharedMemory(name, 64);
      EXPECT_TRUE(map) << name;
      EXPECT_EQ(plat::SharedMemoryProblem(name), "") << name;
      plat::UnmapSharedMemory(map);
    }
  }
  {
    // Without the group setting a group object is refused, and the reason says what to set.
    InstanceGroup none(nullptr);
    EXPECT_FALSE(plat::OpenSharedMemory(shared, 64));
    EXPECT_NE(plat::SharedMemoryProblem(shared).find("set QR_GROUP"), std::string::npos)
        << plat::SharedMemoryProblem(shared);
    EXPECT_EQ(plat::SharedMemoryProblem(plat::ShmName("test.absent")), "");
  }
  {
    InstanceGroup unknown("qr-no-such-group");
    EXPECT_FALSE(plat::CreateSharedMemory(plat::ShmName("test.unknown"), 64, &error));
    EXPECT_NE(error.find("QR_GROUP names no group: qr-no-such-group"), std::string::npos) << error;
    EXPECT_FALSE(plat::OpenSharedMemory(shared, 64));
  }
  plat::RemoveSharedMemory(owned);
  plat::RemoveSharedMemory(shared);
}

TEST(SharedMemory, MakerRunsForOurLiveProcessOnly) {
  std::string error;
  std::string name = plat::ShmName("test.maker");
  plat::SharedMapping map = plat::CreateSharedMemory(name, 64, &error);
  ASSERT_TRUE(map) << error;
  EXPECT_TRUE(plat::MakerRuns(map, getpid()));
  EXPECT_FALSE(plat::MakerRuns(map, 0));
  EXPECT_FALSE(plat::MakerRuns(map, 0x3ffffff0));  // above any pid the kernel gives
  plat::UnmapSharedMemory(map);
  plat::RemoveSharedMemory(name);
}

}  // namespace
