#include "platform/instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/shared_memory.h"

TEST(Instance, RuntimeDirIsOwnerOnlyAndShmNamesCarryTheInstance) {
  struct stat st {};
  ASSERT_EQ(stat(plat::RuntimeDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_TRUE(plat::IsPrivateFolder(plat::RuntimeDir()));
  EXPECT_EQ(plat::ShmName("q.12"), "/qr." + plat::InstanceName() + ".q.12");
  // Objects of the machine never collide with an instance's, whatever the instance is called.
  EXPECT_EQ(plat::MachineShmName("card.a/../b c"), "/qr-machine.card.a..bc");
}

// A runtime folder that another user made first (or that others may write to) would let them
// swap the sockets and lock files of the instance: it is never used.
TEST(Instance, OnlyAFolderOfOurOwnThatOthersCannotWriteIsPrivate) {
  char tmpl[] = "/tmp/qr-private-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string base = tmpl;
  std::string ours = base + "/ours", open = base + "/open", link = base + "/link",
              file = base + "/file", foreign = base + "/foreign";
  ASSERT_EQ(mkdir(ours.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(symlink(ours.c_str(), link.c_str()), 0);
  ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
  ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
  bool canChown = chown(foreign.c_str(), getuid() + 1, getgid()) == 0;

  EXPECT_TRUE(plat::IsPrivateFolder(ours));
  EXPECT_FALSE(plat::IsPrivateFolder(open));
  EXPECT_FALSE(plat::IsPrivateFolder(link));
  EXPECT_FALSE(plat::IsPrivateFolder(file));
  EXPECT_FALSE(plat::IsPrivateFolder(base + "/missing"));
  if (canChown) {
    EXPECT_FALSE(plat::IsPrivateFolder(foreign));
  }

  for (const std::string& p : {link, file}) unlink(p.c_str());
  for (const std::string& p : {ours, open, foreign, base}) rmdir(p.c_str());
}

TEST(InstanceDeathTest, AnUnsafeRuntimeFolderEndsTheProcessWithAMessage) {
  // The death test runs this body again in a new process: that one takes the parent's folder
  // (from the environment) rather than making one that nobody would remove.
  char tmpl[] = "/tmp/qr-unsafe-XXXXXX";
  const char* parents = getenv("QR_TEST_UNSAFE_DIR");
  if (parents) {
    std::snprintf(tmpl, sizeof tmpl, "%s", parents);
  } else {
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    setenv("QR_TEST_UNSAFE_DIR", tmpl, 1);
  }
  ASSERT_EQ(chmod(tmpl, 0777), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("QR_RUNTIME_DIR", tmpl, 1);
        plat::RuntimeDir();
      },
      ::testing::ExitedWithCode(1), "not a private folder");
  unsetenv("QR_TEST_UNSAFE_DIR");
  rmdir(tmpl);
}
