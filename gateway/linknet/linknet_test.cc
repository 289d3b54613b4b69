#include <gtest/gtest.h>

#include "gateway/linknet/linknet.h"

namespace {

TEST(Linknet, RemoteComputerFromTheCommandLine) {
  struct Case {
    const char* line;
    const char* remote;
  } cases[] = {
      {"/opt/q/Linknet LINKNET=PC12 /x", "PC12"},
      {"Linknet LINKNET=PC12", "PC12"},
      {"Linknet LINKNET=PC 12 /x /y", "PC 12"},
      {"Linknet \\\\PC12\\D\\Data", "PC12"},
      {"Linknet \\\\PC12", "PC12"},
      {"Linknet linknet=PC12", ""},  // the search is case-sensitive
      {"Linknet /session", ""},
      {"Linknet", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(linknet::RemoteFromCommandLine(c.line), c.remote) << c.line;
  std::string longName(150, 'N');
  EXPECT_EQ(linknet::RemoteFromCommandLine("Linknet LINKNET=" + longName).size(), 119u);
}

TEST(Linknet, CommandVariablesAndLanguage) {
  EXPECT_TRUE(linknet::IsCommandName("ABCD.Command"));
  EXPECT_FALSE(linknet::IsCommandName("ABC.Command"));
  EXPECT_FALSE(linknet::IsCommandName("ABCD.Commande"));
  EXPECT_FALSE(linknet::IsCommandName("ABCD.command"));
  EXPECT_TRUE(linknet::IsFrench("FR"));
  EXPECT_TRUE(linknet::IsFrench("fr"));
  EXPECT_FALSE(linknet::IsFrench("EN"));
  EXPECT_STREQ(linknet::MessageText(linknet::Text::LinkLost, false), ": connection is lost");
  EXPECT_STREQ(linknet::MessageText(linknet::Text::NoResponse, true), ": Pas de r\xe9ponse");
}

}  // namespace
