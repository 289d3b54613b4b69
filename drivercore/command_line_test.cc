#include "drivercore/command_line.h"

#include <gtest/gtest.h>

namespace drv {
namespace {

using Names = std::vector<std::string>;

TEST(ParseDriverArguments, ParameterOnlyListAndSessionForms) {
  struct Case {
    std::vector<const char*> argv;
    std::string parameter;
    Names only;
  };
  const std::string longArg(900, 'x');
  const std::string longList = "COM1:9600,N,8,1&only:" + std::string(600, 'n');
  const Case cases[] = {
      {{"drv"}, "", {}},
      {{"drv", ""}, "", {}},
      {{"drv", "/session"}, "", {}},
      {{"drv", "/SESSION 3 x"}, "", {}},
      {{"drv", "/sessio"}, "/sessio", {}},
      {{"drv", "COM2:9600,N,8,1&only:Temper_V,Humid_V"}, "COM2:9600,N,8,1", {"Temper_V", "Humid_V"}},
      {{"drv", "&only:Temper_V"}, "", {"Temper_V"}},
      {{"drv", "/session&only:Humid_V"}, "", {"Humid_V"}},
      {{"drv", "COM3&ONLY:Temper_V"}, "COM3&ONLY:Temper_V", {}},  // the marker is case-sensitive
      {{"drv", "COM3&only:"}, "COM3", {}},
      {{"drv", "&only:A,,B"}, "", {"A"}},  // the list ends at its first empty name
      {{"drv", "&only:,A,B"}, "", {",A", "B"}},
      {{"drv", "&only:A&only:B"}, "", {"A&only:B"}},
      {{"drv", "COM1", "ignored"}, "COM1", {}},
      {{"drv", longArg.c_str()}, std::string(799, 'x'), {}},
      {{"drv", longList.c_str()}, "COM1:9600,N,8,1", {std::string(511, 'n')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? std::string(c.argv[1]).substr(0, 60) : "no argument");
    DriverArguments a = ParseDriverArguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(a.parameter, c.parameter);
    EXPECT_EQ(a.onlyList, c.only);
  }
}

TEST(ParseDriverArguments, LongArgumentIsCutBeforeTheListIsTaken) {
  // "&only:" past the 799th character is no longer part of the argument.
  std::string arg = std::string(795, 'p') + "&only:Temper_V";
  const char* argv[] = {"drv", arg.c_str()};
  DriverArguments a = ParseDriverArguments(2, argv);
  EXPECT_EQ(a.parameter, std::string(795, 'p') + "&onl");
  EXPECT_TRUE(a.onlyList.empty());
}

TEST(ModuleVariableName, CutTo22ThenTheSessionSuffix) {
  EXPECT_EQ(SessionSuffix(0), "");
  EXPECT_EQ(SessionSuffix(1), "_1");
  EXPECT_EQ(SessionSuffix(12), "_12");
  EXPECT_EQ(ModuleVariableName("Hygrolog", 0), "Hygrolog");
  EXPECT_EQ(ModuleVariableName("Hygrolog", 1), "Hygrolog_1");
  EXPECT_EQ(ModuleVariableName("AbcdefghijKlmnopqrstUvw", 0), "AbcdefghijKlmnopqrstUv");  // 23 -> 22
  EXPECT_EQ(ModuleVariableName("AbcdefghijKlmnopqrstUvw", 1), "AbcdefghijKlmnopqrstUv_1");
}

}  // namespace
}  // namespace drv
