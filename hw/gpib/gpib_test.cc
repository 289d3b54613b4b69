#include "hw/gpib/gpib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "hw/gpib/sim_link.h"
#include "hw/gpib/sim_wire.h"
#include "platform/test_temp_dir.h"

namespace gpib {
namespace {

TEST(GpibSetting, NamesTheBackend) {
  struct Case {
    const char* text;
    Setting::Kind kind;
    const char* path;
  } cases[] = {
      {"", Setting::LinuxGpib, "libgpib.so.0"},
      {"lib:/opt/gpib/libgpib.so", Setting::LinuxGpib, "/opt/gpib/libgpib.so"},
      {"sim:/tmp/bus", Setting::Simulated, "/tmp/bus"},
      {"none", Setting::None, ""},
      {"sim:", Setting::Invalid, "sim:"},
      {"lib:", Setting::Invalid, "lib:"},
      {"/tmp/bus", Setting::Invalid, "/tmp/bus"},
      {"SIM:/tmp/bus", Setting::Invalid, "SIM:/tmp/bus"},
  };
  for (const Case& c : cases) {
    Setting s = ParseSetting(c.text);
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.path, c.path) << c.text;
  }
}

TEST(GpibTimeouts, CodesGiveTheirDurations) {
  EXPECT_EQ(TimeoutMicros(0), 0);  // none
  EXPECT_EQ(TimeoutMicros(1), 10);
  EXPECT_EQ(TimeoutMicros(5), 1000);
  EXPECT_EQ(TimeoutMicros(11), 1000000);
  EXPECT_EQ(TimeoutMicros(14), 30000000);
  EXPECT_EQ(TimeoutMicros(17), 1000000000);
  EXPECT_EQ(TimeoutMicros(18), -1);
  EXPECT_EQ(TimeoutMicros(-1), -1);
}

TEST(GpibWire, RequestsAndRepliesSurviveTheWire) {
  sim::Request q{sim::Op::Wrt, 0, -7, 0x7FFFFFFF, std::string("1.5\r\n\0x", 7)};
  sim::Reply p{0x2104, 0x2104, 6, 800, -3, std::string(800, '\xE9')};
  sim::FrameReader reader;
  std::string stream = sim::EncodeRequest(q) + sim::EncodeReply(p);
  // In pieces, as a socket may hand them over.
  std::vector<std::string> payloads;
  std::string payload;
  for (char c : stream) {
    reader.Add(std::string(1, c));
    sim::FrameReader::Result r = reader.Next(&payload);
    EXPECT_NE(r, sim::FrameReader::Bad);
    if (r == sim::FrameReader::Frame) payloads.push_back(payload);
  }
  ASSERT_EQ(payloads.size(), 2u);
  sim::Request q2;
  ASSERT_TRUE(sim::DecodeRequest(payloads[0], &q2));
  EXPECT_EQ(q2.op, q.op);
  EXPECT_EQ(q2.ud, 0);
  EXPECT_EQ(q2.a, -7);
  EXPECT_EQ(q2.b, 0x7FFFFFFF);
  EXPECT_EQ(q2.data, q.data);
  sim::Reply p2;
  ASSERT_TRUE(sim::DecodeReply(payloads[1], &p2));
  EXPECT_EQ(p2.result, p.result);
  EXPECT_EQ(p2.err, 6);
  EXPECT_EQ(p2.cnt, 800);
  EXPECT_EQ(p2.value, -3);
  EXPECT_EQ(p2.data, p.data);
  EXPECT_EQ(reader.Next(&payload), sim::FrameReader::NeedMore);
}

TEST(GpibWire, MalformedInputIsRefused) {
  sim::Request r;
  EXPECT_FALSE(sim::DecodeRequest(std::string(12, '\1'), &r));         // too short
  EXPECT_FALSE(sim::DecodeRequest(std::string(13, '\0'), &r));         // op 0
  EXPECT_FALSE(sim::DecodeRequest("\x0A" + std::string(12, '\0'), &r));  // op beyond ibwrt
  sim::Reply p;
  EXPECT_FALSE(sim::DecodeReply(std::string(19, '\0'), &p));
  sim::FrameReader reader;
  reader.Add(std::string("\xFF\xFF\xFF\x7F", 4));  // a length beyond the limit
  std::string payload;
  EXPECT_EQ(reader.Next(&payload), sim::FrameReader::Bad);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LoadedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("STANDIN_GPIB_LOG", log_.c_str(), 1); }
  void TearDown() override { unsetenv("STANDIN_GPIB_LOG"); }
  static std::string StandIn(const char* name) { return std::string(QR_TEST_BIN_DIR) + "/" + name; }

  plat::testing::TempDir dir_;
  std::string log_ = dir_ / "calls.log";
};

TEST_F(LoadedLibraryTest, CallsReachTheLoadedLibraryWithTheirStatus) {
  auto lib = MakeLibrary({Setting::LinuxGpib, StandIn("libgpib_standin.so")});
  EXPECT_EQ(lib->ibfind("GPIB1"), -1);
  EXPECT_TRUE(lib->ibsta() & ERR);
  int ud = lib->ibfind("GPIB0");
  ASSERT_EQ(ud, 3);
  int pad = -1;
  EXPECT_EQ(lib->ibask(ud, IbaPAD, &pad), CMPL);
  EXPECT_EQ(pad, 9);
  lib->ibconfig(ud, IbcPAD, 7);
  lib->ibask(ud, IbaPAD, &pad);
  EXPECT_EQ(pad, 7);
  char buffer[16] = {};
  EXPECT_EQ(lib->ibrd(ud, buffer, 800), CMPL | END | LACS);
  EXPECT_EQ(lib->ibsta(), CMPL | END | LACS);
  EXPECT_EQ(lib->ibcnt(), 10);
  EXPECT_STREQ(buffer, "stand-in\r\n");
  lib->ibwrt(ud, "1.5\r\n", 5);
  EXPECT_EQ(lib->ibcnt(), 5);
  // Each thread has the status of its own last call.
  std::thread other([&] {
    lib->ibwait(99, 0);
    EXPECT_EQ(lib->ibsta(), ERR);
  });
  other.join();
  EXPECT_EQ(lib->ibcnt(), 5);
  EXPECT_EQ(lib->ibsta(), CMPL);
  EXPECT_EQ(ReadFile(log_),
            "ibfind GPIB1\nibfind GPIB0\nibask 3 1\nibconfig 3 1 7\nibask 3 1\nibrd 3 800\n"
            "ibwrt 3 1.5\r\n\nibwait 99 0\n");
}

TEST_F(LoadedLibraryTest, WithoutAUsableLibraryThereIsNoBoard) {
  const std::string missing[] = {StandIn("libgpib_unusable.so"), dir_ / "libgpib.so.0"};
  for (const std::string& file : missing) {
    auto lib = MakeLibrary({Setting::LinuxGpib, file});
    EXPECT_EQ(lib->ibfind("GPIB0"), -1) << file;
    EXPECT_EQ(lib->ibsta(), ERR);
    EXPECT_EQ(lib->iberr(), EDVR);
    EXPECT_EQ(lib->ibonl(3, 1), ERR);  // nothing reaches a library that was refused
  }
  EXPECT_EQ(ReadFile(log_), "");
}

TEST(GpibNoBoard, NoneAndBadSettingsAndAMissingSimulatorFindNothing) {
  plat::testing::TempDir dir;
  const Setting settings[] = {{Setting::None, ""}, ParseSetting("bogus"), {Setting::Simulated, dir / "bus"}};
  for (const Setting& s : settings) {
    auto lib = MakeLibrary(s);
    EXPECT_EQ(lib->ibfind("GPIB0"), -1);
    EXPECT_EQ(lib->iberr(), EDVR);
    EXPECT_EQ(lib->ibwait(0, 0), ERR);
  }
}

TEST(GpibLink, ServesOwnerOnlyAndLeavesOtherFilesAlone) {
  plat::testing::TempDir dir;
  std::string path = dir / "bus";
  std::string why;
  auto listener = sim::Listener::Listen(path, &why);
  ASSERT_TRUE(listener) << why;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::thread server([&] {
    auto link = listener->Accept();
    std::string payload;
    sim::Request r;
    while (link->Receive(&payload) && sim::DecodeRequest(payload, &r))
      link->Send(sim::EncodeReply({r.a, 0, 0, 0, 0, r.data}));
  });
  auto client = sim::Link::Connect(path, &why);
  ASSERT_TRUE(client) << why;
  ASSERT_TRUE(client->Send(sim::EncodeRequest({sim::Op::Wrt, 0, 42, 0, "hello"})));
  std::string payload;
  sim::Reply reply;
  ASSERT_TRUE(client->Receive(&payload));
  ASSERT_TRUE(sim::DecodeReply(payload, &reply));
  EXPECT_EQ(reply.result, 42);
  EXPECT_EQ(reply.data, "hello");
  client.reset();
  server.join();
  EXPECT_FALSE(sim::Listener::Listen(path, &why));  // served still
  EXPECT_NE(why.find("another simulator"), std::string::npos);
  listener.reset();
  EXPECT_NE(stat(path.c_str(), &st), 0);  // the socket file goes with its listener

  std::string plain = dir.Write("plain", "keep me");
  EXPECT_FALSE(sim::Listener::Listen(plain, &why));
  EXPECT_EQ(plat::testing::ReadBytes(plain), "keep me");
}

}  // namespace
}  // namespace gpib
