// The pipe link against a scripted server on this PC's local pipe: the exact replies a server may
// give, good and bad.
#include "gateway/link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "gateway/protocol.h"
#include "gateway/testing/fake_link.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"

namespace {

using gateway_testing::Record;

class PipeLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local socket only: no TCP listener on the machine's port.
    setenv("QR_CONFIG_DIR", dir_.path().c_str(), 1);
    dir_.Write("pipe.ini", "[Server]\nRemote=0\n");
    plat::PipeError err = plat::PipeError::None;
    server_ = plat::PipeServer::Create(gateway::PipePath("."), 1, &err);
    ASSERT_TRUE(server_) << int(err);
  }
  void TearDown() override {
    if (server_) server_->Close();
    if (thread_.joinable()) thread_.join();
  }
  // The server side of the next connection: script gets its end of the pipe.
  void Serve(std::function<void(plat::Pipe&)> script) {
    thread_ = std::thread([this, script] {
      plat::Pipe p = server_->Connect(0);
      if (p.Valid()) script(p);
    });
  }
  // The instance takes a client again once the server thread waits in Connect: until then it is
  // busy.
  std::unique_ptr<gateway::Link> Open(size_t listReply = 200) {
    plat::PipeError err = plat::PipeError::None;
    std::unique_ptr<gateway::Link> link;
    plat::testing::WaitUntil([&] {
      link = gateway::PipeConnector(listReply)->Open(".", &err);
      return link || err != plat::PipeError::PipeBusy;
    });
    EXPECT_TRUE(link) << int(err);
    return link;
  }

  plat::testing::TempDir dir_;
  std::unique_ptr<plat::PipeServer> server_;
  std::thread thread_;
};

// The next request, as the client sent it (its NUL included).
std::string NextRequest(plat::Pipe& p) {
  char buf[gateway::kMaxRequest];
  size_t got = 0;
  if (!p.Read(buf, sizeof buf, &got)) return "<failed>";
  return std::string(buf, got);
}

void Answer(plat::Pipe& p, const std::string& header, const std::vector<VarRecord>& records = {}) {
  p.Write(header.data(), header.size());
  if (!records.empty()) p.Write(records.data(), records.size() * sizeof(VarRecord));
}

std::vector<VarRecord> Numbered(int n) {
  std::vector<VarRecord> out;
  for (int i = 0; i < n; ++i) out.push_back(Record("V" + std::to_string(i), kTypeNumeric, float(i)));
  return out;
}

TEST_F(PipeLinkTest, ListAndChangesReadTheirRecordsInPieces) {
  std::vector<std::string> requests;
  const std::vector<VarRecord> many = Numbered(200);  // 74 400 bytes: three byte-mode pieces
  Serve([&](plat::Pipe& p) {
    requests.push_back(NextRequest(p));
    Answer(p, gateway::ListReplyHeader(many.size(), 7), many);
    requests.push_back(NextRequest(p));
    Answer(p, gateway::ChangesReplyHeader(0));
    requests.push_back(NextRequest(p));
    Answer(p, gateway::ChangesReplyHeader(2), {many[3], many[4]});
    requests.push_back(NextRequest(p));
    Answer(p, std::string(gateway::kSetReply, sizeof gateway::kSetReply));
  });
  auto link = Open();
  ASSERT_TRUE(link);
  std::vector<VarRecord> recs;
  int session = 0;
  ASSERT_TRUE(link->List(&recs, &session));
  EXPECT_EQ(session, 7);
  ASSERT_EQ(recs.size(), many.size());
  EXPECT_EQ(std::memcmp(recs.data(), many.data(), many.size() * sizeof(VarRecord)), 0);
  EXPECT_EQ(link->Changes(&recs), 0);
  EXPECT_TRUE(recs.empty());
  ASSERT_EQ(link->Changes(&recs), 2);  // "R_0" had no bytes after it
  EXPECT_STREQ(recs[1].name, "V4");
  EXPECT_TRUE(link->Set("V_V4=1,1,0,0"));
  thread_.join();
  EXPECT_EQ(requests, (std::vector<std::string>{std::string("__", 3), std::string("R_", 3),
                                                std::string("R_", 3), std::string("V_V4=1,1,0,0", 13)}));
}

TEST_F(PipeLinkTest, AnEmptyListIsAList) {
  Serve([](plat::Pipe& p) {
    NextRequest(p);
    Answer(p, gateway::ListReplyHeader(0, 0));
  });
  auto link = Open();
  std::vector<VarRecord> recs = Numbered(1);
  int session = -1;
  ASSERT_TRUE(link && link->List(&recs, &session));
  EXPECT_TRUE(recs.empty());
  EXPECT_EQ(session, 0);
}

// Each user gives its list reply buffer: a header longer than it fails the exchange.
TEST_F(PipeLinkTest, TheListReplyBufferIsTheUsers) {
  const std::string header = "__0session:5" + std::string(230, ' ') + '\0';
  for (size_t buffer : {size_t(200), size_t(260)}) {
    Serve([&](plat::Pipe& p) {
      NextRequest(p);
      Answer(p, header);
      NextRequest(p);  // until the client goes
    });
    auto link = Open(buffer);
    ASSERT_TRUE(link);
    std::vector<VarRecord> recs;
    int session = 0;
    EXPECT_EQ(link->List(&recs, &session), buffer == 260) << buffer;
    link.reset();
    thread_.join();
  }
}

TEST_F(PipeLinkTest, RepliesThatFailTheExchange) {
  struct Case {
    const char* why;
    std::string header;
    size_t recordsSent;
    int changes;
  } cases[] = {
      {"a reply to another request", std::string(gateway::kSetReply, 3), 0, -1},
      {"a reply of one character", std::string("R", 2), 0, -1},
      {"fewer records than announced", gateway::ChangesReplyHeader(3), 2, -2},
      {"more records than any table", gateway::ChangesReplyHeader(gateway::kMaxRecordsPerReply + 1), 0, -2},
  };
  for (const Case& c : cases) {
    Serve([&](plat::Pipe& p) {
      NextRequest(p);
      std::vector<VarRecord> recs = Numbered(int(c.recordsSent));
      Answer(p, c.header, recs);
      p.Close();
    });
    auto link = Open();
    ASSERT_TRUE(link) << c.why;
    std::vector<VarRecord> recs = Numbered(1);
    EXPECT_EQ(link->Changes(&recs), c.changes) << c.why;
    EXPECT_TRUE(recs.empty()) << c.why;  // never what a failed exchange half read
    thread_.join();
  }
}

TEST_F(PipeLinkTest, ASetOnAClosedPipeFailsAndNoServerIsFileNotFound) {
  Serve([](plat::Pipe& p) { p.Close(); });
  auto link = Open();
  ASSERT_TRUE(link);
  thread_.join();
  EXPECT_FALSE(link->Set("V_X=1,1,0,0"));
  server_->Close();
  server_.reset();
  plat::PipeError err = plat::PipeError::None;
  EXPECT_FALSE(gateway::PipeConnector(200)->Open(".", &err));
  EXPECT_EQ(err, plat::PipeError::FileNotFound);
}

}  // namespace
