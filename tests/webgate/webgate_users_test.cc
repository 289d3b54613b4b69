// Webgate served by lighttpd under other users than the suite's: a member of the instance group
// shows and writes the variables, a user outside it is told why it cannot. Needs root, to make
// the users (removed again at the end) and to start lighttpd under them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/temp_dir.h"
#include "platform/thread_queue.h"
#include "webgate/testing/web_site.h"

namespace {

using webgate_testing::FindProgram;
using webgate_testing::HttpGet;
using webgate_testing::WebSite;

bool RunQuietly(const std::vector<std::string>& argv, const std::string& log) {
  plat::testing::ChildProcess p(argv, {.outputFile = log});
  return p.Wait(60000) == 0;
}

// A group and two system users without home or shell, named after this process so that runs
// side by side do not meet: `member` joins the group, `stranger` does not.
class TestUsers {
 public:
  explicit TestUsers(const std::string& log) : log_(log) {
    std::string id = std::to_string(getpid());
    group = "qrwg" + id;
    member = "qrwgm" + id;
    stranger = "qrwgs" + id;
    std::string useradd = FindProgram({"useradd"}), groupadd = FindProgram({"groupadd"});
    userdel_ = FindProgram({"userdel"});
    groupdel_ = FindProgram({"groupdel"});
    if (useradd.empty() || groupadd.empty() || userdel_.empty() || groupdel_.empty()) return;
    const std::string shell = "/usr/sbin/nologin";
    groupMade_ = RunQuietly({groupadd, "--system", group}, log_);
    memberMade_ = groupMade_ && RunQuietly({useradd, "--system", "--no-create-home", "--shell", shell,
                                            "--groups", group, member},
                                           log_);
    strangerMade_ = memberMade_ &&
                    RunQuietly({useradd, "--system", "--no-create-home", "--shell", shell, stranger}, log_);
  }
  ~TestUsers() {
    if (strangerMade_) RunQuietly({userdel_, stranger}, log_);
    if (memberMade_) RunQuietly({userdel_, member}, log_);
    if (groupMade_) RunQuietly({groupdel_, group}, log_);
  }
  bool Ready() const { return strangerMade_; }

  std::string group, member, stranger;

 private:
  std::string log_, userdel_, groupdel_;
  bool groupMade_ = false, memberMade_ = false, strangerMade_ = false;
};

float Value(const char* name) {
  float v = -1;
  GetV(SearchV(name), &v, 0);
  return v;
}

// As a CGI (false) and as FastCGI processes (true).
class WebgateUsersTest : public testing::TestWithParam<bool> {};

TEST_P(WebgateUsersTest, MemberOfTheInstanceGroupServesThePagesAndOthersAreToldWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make test users and start lighttpd as them";
  plat::testing::TempDir dir;
  TestUsers users(dir / "users.log");
  if (!users.Ready()) {
    GTEST_SKIP() << "cannot make test users: " << plat::testing::ReadBytes(dir / "users.log");
  }
  // The whole instance (the manager, this process's objects) is shared with the group.
  setenv("QR_GROUP", users.group.c_str(), 1);
  {
    chanmgr_testing::PrivateInstance instance;
    ASSERT_TRUE(instance.Ready()) << "chanmgrd did not start";
    float t = 21.456f, c = 25;
    SetV(CreateV("Tcuve", kTypeNumeric, false), &t, true, 0, 0);
    int consCuve = CreateV("ConsCuve", kTypeNumeric, false);
    SetV(consCuve, &c, true, 0, 0);
    // As a driver waits for its set point: the change message must reach it across users.
    ASSERT_TRUE(SetVNotify(consCuve, true, nullptr));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));

    WebSite member({.folder = dir / "member",
                    .marker = "Pch200.id",
                    .user = users.member,
                    .group = users.group,
                    .fastcgi = GetParam()});
    ASSERT_TRUE(member.Ready()) << member.Diagnostics();
    auto page = HttpGet(member.Port(), "/data.qrl");
    ASSERT_TRUE(page.has_value()) << plat::testing::ReadBytes(dir / "member/log/error.log")
                                  << plat::testing::ReadBytes(dir / "member/log/lighttpd.out");
    EXPECT_NE(page->body.find("id=\"Tcuve\">21.5<"), std::string::npos) << page->body;
    EXPECT_EQ(page->body.find("cannot read"), std::string::npos) << page->body;
    page = HttpGet(member.Port(), "/setv.qrl?ConsCuve=31.5");
    ASSERT_TRUE(page.has_value());
    EXPECT_FLOAT_EQ(Value("ConsCuve"), 31.5f);
    plat::Msg msg{};
    ASSERT_EQ(plat::GetMessageTimeout(&msg, 20000), 1026);
    EXPECT_EQ(msg.wParam, static_cast<uint64_t>(consCuve));

    WebSite stranger({.folder = dir / "stranger",
                      .marker = "Pch200.id",
                      .user = users.stranger,
                      .group = users.group,
                      .fastcgi = GetParam()});
    ASSERT_TRUE(stranger.Ready()) << stranger.Diagnostics();
    page = HttpGet(stranger.Port(), "/setv.qrl?ConsCuve=99");
    ASSERT_TRUE(page.has_value());
    EXPECT_FLOAT_EQ(Value("ConsCuve"), 31.5f);
    const std::string why = "Webgate cannot read the variable table: ";
    EXPECT_NE(page->body.find(why), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("not a member of group " + users.group), std::string::npos) << page->body;
    // lighttpd -D gives its CGIs and its FastCGI processes its own stderr, the service's log.
    std::string serverErr = plat::testing::ReadBytes(dir / "stranger/log/lighttpd.out");
    EXPECT_NE(serverErr.find(why), std::string::npos) << serverErr;
  }
  unsetenv("QR_GROUP");
}

INSTANTIATE_TEST_SUITE_P(Modes, WebgateUsersTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& m) { return m.param ? "FastCgi" : "Cgi"; });

}  // namespace
