// Shared pieces of the gateway's end-to-end tests: a server PC "PCA" with its variable
// manager, its users and Linkserv, and request helpers on raw pipes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gateway/link.h"
#include "gateway/protocol.h"
#include "gateway/testing/multi_pc.h"

namespace gateway_e2e {

using gateway_testing::Proc;
using gateway_testing::TestPc;
using gateway_testing::WaitUntil;

constexpr char kUser[] = "supervision";
constexpr char kPassword[] = "Pw-station-7!";

// A request and its reply header as text (NUL dropped); "<failed>" when the transaction failed.
inline std::string Ask(plat::Pipe& p, const std::string& request) {
  char reply[300];
  size_t got = 0;
  if (!p.Transact(request.c_str(), request.size() + 1, reply, sizeof reply - 1, &got)) return "<failed>";
  return std::string(reply, strnlen(reply, got));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const VarRecord* Find(const std::vector<VarRecord>& recs, const char* name) {
  for (const VarRecord& r : recs)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

// The server PC "PCA" (127.0.0.2) with its manager, its user and Linkserv, and client PCs on the
// same network, each with the credential pair.
class ServerPcTest : public ::testing::Test {
 protected:
  void StartPcs(const std::vector<std::pair<const char*, int>>& clients, int maxVar = 2048) {
    port_ = gateway_testing::FreePort();
    a_ = std::make_unique<TestPc>("PCA", 2, port_);
    all_ = {a_.get()};
    for (const auto& [name, host] : clients) {
      clients_.push_back(std::make_unique<TestPc>(name, host, port_));
      all_.push_back(clients_.back().get());
    }
    for (TestPc* pc : all_) pc->Network(all_);
    ASSERT_TRUE(a_->StartManager(maxVar));
    ASSERT_TRUE(a_->AddUser(kUser, kPassword));
    for (auto& c : clients_) ASSERT_TRUE(c->AddLogin(kUser, kPassword));
    for (const char* v :
         {"create _Connexions_ 2", "create TestNetServ 2", "create CloseAll 2", "create Temper_V 2",
          "set Temper_V 21.5", "create WarningMsg 3", "set WarningMsg Aok"})
      a_->Agent(v);
    StartServer();
  }
  // Starts Linkserv on PCA and waits until it serves.
  void StartServer() {
    a_->Agent("set TestNetServ 0");
    server_ = a_->Start("Linkserv");
    ASSERT_TRUE(WaitUntil([&] { return a_->Agent("get TestNetServ") == "1"; }, 30000));
  }

  int port_ = 0;
  std::unique_ptr<TestPc> a_;
  std::vector<std::unique_ptr<TestPc>> clients_;
  std::vector<TestPc*> all_;
  Proc server_;
};

}  // namespace gateway_e2e
