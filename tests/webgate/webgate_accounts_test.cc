// Webgate looks up users and groups (QR_GROUP, the table's owner in its messages) while it
// opens the table. It is linked statically: a name that the account files do not hold must
// still be answered, not end the run.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace {

std::string OwnGroupName() {
  group gr{}, *found = nullptr;
  char buf[8192];
  return getgrgid_r(getegid(), &gr, buf, sizeof buf, &found) == 0 && found ? gr.gr_name : "";
}

TEST(WebgateAccountsTest, AGroupNamedNowhereIsToldOnThePage) {
  std::string own = OwnGroupName();
  if (own.empty()) GTEST_SKIP() << "this process's group has no name";
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir / "web/www");
  std::ofstream(dir / "web/www/settings.html") << "v=%%T%%";
  // The table is made in our own group (mode 0660): opening it asks which group QR_GROUP names.
  setenv("QR_GROUP", own.c_str(), 1);
  {
    chanmgr_testing::PrivateInstance instance;
    ASSERT_TRUE(instance.Ready()) << "chanmgrd did not start";
    float t = 2.5f;
    SetV(CreateV("T", kTypeNumeric, false), &t, false, 0, 0);
    std::string missing = "qr-no-group-" + std::to_string(getpid());
    std::string out = dir / "web/out.txt";
    setenv("QR_GROUP", missing.c_str(), 1);
    plat::testing::ChildProcess webgate(
        {std::string(QR_BIN_DIR) + "/Webgate", "/x/settings.qrl"},
        {.outputFile = out, .extraEnv = {"REQUEST_URI="}, .workingDir = dir / "web"});
    setenv("QR_GROUP", own.c_str(), 1);
    int status = webgate.Wait(10000);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string page = plat::testing::ReadBytes(out);
    EXPECT_NE(page.find("Webgate cannot read the variable table: "), std::string::npos) << page;
    EXPECT_NE(page.find("QR_GROUP names no group: " + missing), std::string::npos) << page;
  }
  unsetenv("QR_GROUP");
}

}  // namespace
