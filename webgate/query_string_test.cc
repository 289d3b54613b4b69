#include "webgate/query_string.h"

#include <gtest/gtest.h>

#include "webgate/testing/test_label.h"

namespace webgate {
namespace {

using Writes = std::vector<std::pair<std::string, float>>;

Writes Parse(std::string_view uri) {
  Writes out;
  for (const QueryWrite& w : ParseQueryWrites(uri)) out.emplace_back(w.name, w.value);
  return out;
}

struct QueryCase {
  std::string uri;
  Writes writes;
  friend void PrintTo(const QueryCase& c, std::ostream* os) {
    PrintLabel(std::string_view(c.uri).substr(c.uri.find('?') + 1), os);
  }
};

class QueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, Writes) { EXPECT_EQ(Parse(GetParam().uri), GetParam().writes); }

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest,
    testing::Values(QueryCase{"/setv.qrl?Consigne=25.5&Vitesse=2", {{"Consigne", 25.5f}, {"Vitesse", 2}}},
                    // A pair without '=' ends the walk.
                    QueryCase{"/setv.qrl?Consigne=25.5&foo&Vitesse=2", {{"Consigne", 25.5f}}},
                    QueryCase{"/setv.qrl", {}}, QueryCase{"/setv.qrl?", {}},
                    QueryCase{"/setv.qrl?a=1&", {{"a", 1}}},
                    // Names are taken as received, not URL-decoded.
                    QueryCase{"/setv.qrl?Cons%20A=-3.5e1", {{"Cons%20A", -35}}},
                    // Only whole numbers are written; the next pairs still count.
                    QueryCase{"/setv.qrl?a=&b=25%2C5&c=12abc&d=nan&e=1e39&f= 4&g=7", {{"g", 7}}},
                    QueryCase{"/setv.qrl?a=1=2&b=.5", {{"b", 0.5f}}},
                    // A sign is part of the number; only one.
                    QueryCase{"/setv.qrl?a=+30&b=-2.5&c=+-1&d=++1&e=+", {{"a", 30}, {"b", -2.5f}}}));

TEST(QueryTest, ReadsAQueryOfAnyLength) {
  std::string uri = "/setv.qrl?";
  Writes expected;
  for (int i = 0; i < 100; ++i) {
    uri += "Variable_" + std::to_string(i) + "=" + std::to_string(i) + ".25&";
    expected.emplace_back("Variable_" + std::to_string(i), i + 0.25f);
  }
  ASSERT_GT(uri.size(), 299u);
  EXPECT_EQ(Parse(uri), expected);
}

}  // namespace
}  // namespace webgate
