#include "gateway/server_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gateway/gateway.h"
#include "gateway/testing/memory_table.h"

namespace {

using gateway::Reply;
using gateway::ServerSession;
using gateway_testing::MemoryTable;

Reply Ask(ServerSession& c, const std::string& request) {
  return c.Handle(request.c_str(), request.size() + 1);
}

std::vector<VarRecord> Records(const Reply& r) {
  std::vector<VarRecord> out(r.bodySize / sizeof(VarRecord));
  if (!out.empty()) std::memcpy(out.data(), r.body, r.bodySize);
  return out;
}

std::string Header(const Reply& r) { return std::string(r.header.c_str()); }

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() : table(32) {
    table.Put(0, "Temper_V", 2, 21.5f);
    table.Put(3, "Marche_Arret", 1, 1.0f);
    table.PutText(5, "WarningMsg", "Aok");
  }
  MemoryTable table;
};

TEST_F(SessionTest, SetRequestsThatMustNotWriteAreAnsweredOrIgnoredAsTheProtocolSays) {
  ServerSession c(table, 0);
  struct Case {
    std::string request;
    bool answered;
  } cases[] = {
      {"V_Unknown=1,1,0,0", true},
      {"V_Temper_V=5", true},  // fewer than four fields
      {"V_WarningMsg=no quotes", true},
      {"V_WarningMsg=\"unclosed", true},
      {"V_Temper_V", false},                                     // no "=": no reply at all
      {"V_Temper_V=" + std::string(209, '1') + ",1,0,0", true},  // more than 219 characters
      {"XY", false},
      {"", false},
  };
  for (const Case& k : cases) {
    Reply r = Ask(c, k.request);
    EXPECT_EQ(r.answered, k.answered) << k.request;
    if (r.answered) {
      EXPECT_EQ(std::string(static_cast<const char*>(r.body), r.bodySize), std::string("V_", 3));
      EXPECT_TRUE(r.header.empty());
    }
  }
  EXPECT_EQ(table.writes, 0);
  EXPECT_EQ(table.Value(0), 21.5f);
}

TEST_F(SessionTest, TextValueIsCutAtItsFirstInnerQuote) {
  ServerSession c(table, 0);
  Ask(c, "V_warningmsg=\"door \"open\"");
  EXPECT_EQ(table.Text(5), "door ");
  Ask(c, "V_Temper_V=12.5,1,0,0");
  EXPECT_EQ(table.Value(0), 12.5f);
}

TEST_F(SessionTest, OwnWritesAreNotReportedBackButOtherConnectionsSeeThem) {
  ServerSession a(table, 0), b(table, 1);
  Ask(a, "__");
  Ask(b, "__");
  Ask(a, "V_Temper_V=30,1,0,0");
  Reply ra = Ask(a, "R_");
  EXPECT_EQ(Header(ra), "R_0");
  EXPECT_EQ(ra.bodySize, 0u);
  Reply rb = Ask(b, "R_");
  ASSERT_EQ(Header(rb), "R_1");
  EXPECT_STREQ(Records(rb)[0].name, "Temper_V");
  // A change by another program reaches both.
  table.Put(3, "Marche_Arret", 1, 0.0f);
  EXPECT_EQ(Header(Ask(a, "R_")), "R_1");
  EXPECT_EQ(Header(Ask(b, "R_")), "R_1");
}

TEST_F(SessionTest, ListHoldsTheNamedRowsAndAnEmptyTableGivesAnEmptyList) {
  ServerSession c(table, 0);
  Reply r = Ask(c, "__");
  EXPECT_EQ(Header(r), "__3session:2");
  EXPECT_EQ(r.header.size(), Header(r).size() + 1);  // the NUL travels
  auto recs = Records(r);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_STREQ(recs[2].name, "WarningMsg");
  MemoryTable empty(8);
  ServerSession e(empty, 2);
  Reply er = Ask(e, "__");
  EXPECT_EQ(Header(er), "__0session:2");
  EXPECT_EQ(er.bodySize, 0u);
}

TEST_F(SessionTest, FirstChangesRequestWithoutListReportsEveryNonZeroRow) {
  table.Row(9).wordB = 7;  // a free row that is not all zeros
  ServerSession c(table, 4);
  Reply r = Ask(c, "R_");
  EXPECT_EQ(Header(r), "R_4");
  EXPECT_EQ(Header(Ask(c, "R_")), "R_0");
}

TEST_F(SessionTest, RemovalIsReportedOncePerConnectionUnderTheNameItLastSaw) {
  ServerSession a(table, 0), b(table, 5);
  Ask(a, "__");
  Ask(b, "__");
  table.Remove(3);
  for (ServerSession* c : {&a, &b}) {
    Reply r = Ask(*c, "R_");
    ASSERT_EQ(Header(r), "R_1");
    VarRecord rec = Records(r)[0];
    EXPECT_STREQ(rec.name, "Marche_Arret");
    EXPECT_EQ(rec.transportFlags, gateway::kFlagRemoved);
    EXPECT_EQ(Header(Ask(*c, "R_")), "R_0");
  }
  EXPECT_EQ(table.Row(3).removedBits, 0x1E);  // the other instances' bits stay
}

// A row goes back into use while its removed bits are still set: once the table has gone round,
// a variable created and removed between two polls leaves them, and so does one removed just
// before another takes its row.
TEST_F(SessionTest, AReusedRowIsReportedAsWhatItHolds) {
  ServerSession c(table, 0);
  Ask(c, "__");
  table.Put(7, "Passager", 2, 1.0f);  // created and removed between two polls: nothing to say
  table.Remove(7);
  EXPECT_EQ(Header(Ask(c, "R_")), "R_0");
  table.Put(7, "Nouvelle", 2, 4.0f);
  Reply r = Ask(c, "R_");
  ASSERT_EQ(Header(r), "R_1");
  EXPECT_STREQ(Records(r)[0].name, "Nouvelle");
  EXPECT_EQ(Records(r)[0].transportFlags, 0);

  table.Remove(3);  // the variable this client saw goes, another takes its row before the poll
  table.Put(3, "Autre", 1, 0.0f);
  r = Ask(c, "R_");
  ASSERT_EQ(Header(r), "R_2");
  std::vector<VarRecord> recs = Records(r);
  EXPECT_STREQ(recs[0].name, "Marche_Arret");
  EXPECT_EQ(recs[0].transportFlags, gateway::kFlagRemoved);
  EXPECT_STREQ(recs[1].name, "Autre");
  EXPECT_EQ(recs[1].transportFlags, 0);
  EXPECT_EQ(Header(Ask(c, "R_")), "R_0");
  EXPECT_EQ(table.Row(3).removedBits & 1, 0);
  EXPECT_EQ(table.Row(7).removedBits & 1, 0);
}

TEST_F(SessionTest, RenameCarriesTheFormerNameAndAListClearsPendingBits) {
  ServerSession a(table, 0), b(table, 1);
  Ask(a, "__");
  Ask(b, "__");
  table.Rename(0, "Temp_Cuve");
  Reply r = Ask(a, "R_");
  ASSERT_EQ(Header(r), "R_1");
  VarRecord rec = Records(r)[0];
  EXPECT_STREQ(rec.name, "Temp_Cuve");
  EXPECT_STREQ(rec.formerName, "Temper_V");
  EXPECT_EQ(rec.transportFlags, gateway::kFlagRenamed);
  // b lists again before asking: the rename is not reported to it afterwards.
  Ask(b, "__");
  EXPECT_EQ(Header(Ask(b, "R_")), "R_0");
  EXPECT_EQ(table.Row(0).renamedBits, 0x3C);
}

TEST_F(SessionTest, WithoutTheTableLockNoListOrChangesIsAnswered) {
  ServerSession c(table, 0);
  table.gone = true;
  for (const char* request : {"__", "R_"}) {
    Reply r = Ask(c, request);
    EXPECT_TRUE(r.tableGone) << request;
    EXPECT_TRUE(r.header.empty()) << request;
  }
}

}  // namespace
