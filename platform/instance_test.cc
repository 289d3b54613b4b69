#include "platform/instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Instance, RuntimeDirIsOwnerOnlyAndShmNamesCarryTheInstance) {
  struct stat st {};
  ASSERT_EQ(stat(plat::RuntimeDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(plat::ShmName("q.12"), "/qr." + plat::InstanceName() + ".q.12");
}
