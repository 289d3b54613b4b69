#include "ui/inputkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/headless.h"

namespace ui {
namespace {

DialogTemplate Fields() {
  DialogTemplate t;
  t.caption = "Shock";
  t.w = 200;
  t.h = 100;
  t.controls = {{201, Kind::Edit, "", 5, 5, 50, 14, 0},
                {203, Kind::Edit, "", 5, 25, 50, 14, 0},
                {101, Kind::Edit, "", 5, 45, 50, 14, 0},
                {131, Kind::Edit, "", 5, 65, 50, 14, 0},
                {129, Kind::CheckBox, "Defrost", 80, 65, 50, 10, 0},
                {IDOK, Kind::Button, "OK", 140, 80, 50, 14, 0}};
  return t;
}

// A plug-in-like dialog: every change notification is recorded with the field's value member.
struct Plug : Dialog {
  Plug()
      : Dialog(nullptr, Fields()),
        hot(this, 201, 0, &big, MakeRgb(200, 0, 0), nullptr),
        dwell(this, 1, 3596400, 203, 0, &big, MakeRgb(200, 0, 0), nullptr),
        cycles(this, 101, 0, &big, kBlack, nullptr),
        defrost(this, 131, 0, nullptr, kBlack, nullptr) {
    hot.SetParams(-70, 220, "%.0f", "");
    cycles.Init(1, 9999);
    defrost.SetParams(5, 999, "%.0f", "");
    OnNotify(Notify::Change, 201, [this] { log.push_back("hot=" + std::to_string(hot.value)); });
    OnNotify(Notify::Change, 203, [this] { log.push_back("dwell=" + std::to_string(dwell.value)); });
    OnNotify(Notify::Change, 101, [this] { log.push_back("cycles=" + std::to_string(cycles.value)); });
    OnNotify(Notify::Change, 131, [this] { log.push_back("defrost=" + GetItemText(131)); });
    // A check box that sets a field: the field's change runs nested inside this handler.
    OnCommand(129, [this] {
      log.push_back("box-in");
      defrost.SetValue(100);
      log.push_back("box-out");
    });
  }
  Font big{"Verdana", 0, 18, 700};
  TFloatEdit hot;
  TDureeEdit dwell;
  TLongEdit cycles;
  TFloatEdit defrost;
  std::vector<std::string> log;
};

class InputkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseDrivenHeadless();
    InitSais(1024, 768);
    SetOkAdjust(true);
  }
};

TEST_F(InputkitTest, FieldsStartInRangeAndShowTheirFormatWithoutNotifying) {
  Plug p;
  ASSERT_TRUE(p.Create());
  EXPECT_EQ(p.cycles.value, 1);  // 0 is outside 1..9999
  EXPECT_EQ(p.GetItemText(101), "1");
  EXPECT_EQ(p.GetItemText(201), "0");
  EXPECT_EQ(p.GetItemText(203), "0:00:01");
  EXPECT_TRUE(p.log.empty());
}

TEST_F(InputkitTest, SetValueRaisesChangeAndKeepsTheRange) {
  Plug p;
  ASSERT_TRUE(p.Create());
  p.hot.SetValue(180.4f);
  p.hot.SetValue(500.0f);
  p.dwell.SetValue(3600);
  p.dwell.SetValue(99999999);
  p.cycles.SetValue(0);
  EXPECT_EQ(p.GetItemText(201), "220");
  EXPECT_FLOAT_EQ(p.hot.value, 220.0f);
  EXPECT_EQ(p.GetItemText(203), "999:00:00");
  EXPECT_EQ(p.log, (std::vector<std::string>{"hot=180.399994", "hot=220.000000", "dwell=3600",
                                             "dwell=3596400", "cycles=1"}));
}

TEST_F(InputkitTest, ValuesSetBeforeTheWindowExistsRaiseNothingAndShowWhenItOpens) {
  Plug p;
  p.hot.SetValue(80);
  ASSERT_TRUE(p.Create());
  EXPECT_EQ(p.GetItemText(201), "80");
  EXPECT_TRUE(p.log.empty());
}

TEST_F(InputkitTest, ChangeRaisedInsideAHandlerRunsNested) {
  Plug p;
  ASSERT_TRUE(p.Create());
  p.Click(129);
  EXPECT_EQ(p.log, (std::vector<std::string>{"box-in", "defrost=100", "box-out"}));
}

TEST_F(InputkitTest, TypedTextIsTakenInOnEnterBoundedAndFormatted) {
  Plug p;
  ASSERT_TRUE(p.Create());
  p.Type(201, "25");
  EXPECT_TRUE(p.log.empty());  // nothing half-typed reaches the program
  EXPECT_FLOAT_EQ(p.hot.value, 0.0f);
  p.PressEnter(201);
  EXPECT_EQ(p.log, (std::vector<std::string>{"hot=25.000000"}));
  p.Type(201, "1e9");
  p.ClickInto(101);  // leaving the field takes the text in
  EXPECT_EQ(p.GetItemText(201), "220");
  p.Type(203, "1:30");
  p.PressEnter(203);
  EXPECT_EQ(p.dwell.value, 5400);
  EXPECT_EQ(p.GetItemText(203), "1:30:00");
  p.Type(101, "abc");
  p.PressEnter(101);  // not a number: the value stays and shows again
  EXPECT_EQ(p.GetItemText(101), "1");
  EXPECT_EQ(p.log.back(), "cycles=1");
}

TEST_F(InputkitTest, WithoutOkAdjustEveryKeystrokeRaisesAndValueFollowsValidText) {
  SetOkAdjust(false);
  Plug p;
  ASSERT_TRUE(p.Create());
  p.Type(101, "250");
  EXPECT_EQ(p.log, (std::vector<std::string>{"cycles=1", "cycles=2", "cycles=25", "cycles=250"}));
  p.Type(101, "0", true);  // out of range: the value keeps the last valid one
  EXPECT_EQ(p.cycles.value, 250);
}

TEST_F(InputkitTest, KeypadHandsItsEntryToTheFieldAfterHiding) {
  Plug p;
  p.hot.UseKeypad = true;
  ASSERT_TRUE(p.Create());
  std::vector<bool> keypadVisible;
  p.OnNotify(Notify::Change, 201, [&] { keypadVisible.push_back(IsWindowVisible(GetHwndClavier())); });
  p.Click(201);
  Dialog* pad = GetHwndClavier();
  ASSERT_TRUE(IsWindowVisible(pad));
  pad->Click(214);  // C
  pad->Click(201);
  pad->Click(202);
  pad->Click(205);
  pad->Click(213);  // back
  pad->Click(200);
  EXPECT_TRUE(keypadVisible.empty());
  pad->Click(IDOK);
  EXPECT_FALSE(IsWindowVisible(pad));
  EXPECT_FLOAT_EQ(p.hot.value, 120.0f);
  EXPECT_EQ(keypadVisible, std::vector<bool>{false});
}

TEST_F(InputkitTest, KeypadEscapeChangesNothing) {
  Plug p;
  p.cycles.UseKeypad = true;
  ASSERT_TRUE(p.Create());
  p.Click(101);
  GetHwndClavier()->Click(209);
  GetHwndClavier()->PressEscape();
  EXPECT_EQ(p.cycles.value, 1);
  EXPECT_TRUE(p.log.empty());
}

TEST_F(InputkitTest, EditColoursAreTheFieldsOwn) {
  Brush black = Brush::Solid(kBlack);
  Plug p;
  TLongEdit other(&p, 131, 0, nullptr, MakeRgb(224, 255, 224), &black);
  CtlColors c = p.CtlColor(201, CtlType::Edit);
  EXPECT_TRUE(c.hasText);
  EXPECT_EQ(c.text, MakeRgb(200, 0, 0));
  EXPECT_EQ(c.brush, Brush::Solid(kWhite));
  CtlColors o = p.CtlColor(131, CtlType::Edit);
  EXPECT_EQ(o.brush, black);
  EXPECT_EQ(o.text, MakeRgb(224, 255, 224));
}

TEST(InputkitFloatFormat, OnlyOneFloatConversionIsUsed) {
  testing::UseDrivenHeadless();
  Plug p;
  struct Case {
    const char* format;
    float v;
    const char* shown;
  } cases[] = {
      {"%+.0f", 5, "+5"}, {"%.1f", 2.25f, "2.2"}, {"%s", 3, "3"}, {"%.0f %d", 3, "3"}, {"%.0f%%", 40, "40%"}};
  for (const Case& c : cases) {
    p.hot.SetParams(-100, 100, c.format, "");
    p.hot.SetValue(c.v);
    EXPECT_EQ(p.GetItemText(201), c.shown) << c.format;
  }
}

TEST(InputkitDuration, FormatAndParse) {
  EXPECT_EQ(FormatDuration(0), "0:00:00");
  EXPECT_EQ(FormatDuration(3661), "1:01:01");
  EXPECT_EQ(FormatDuration(3596400), "999:00:00");
  struct Case {
    const char* text;
    bool ok;
    long s;
  } cases[] = {{"90", true, 90},        {"1:30", true, 5400}, {"2:00:05", true, 7205},
               {" 0:01:00 ", true, 60}, {"1:60", false, 0},   {"1:2:3:4", false, 0},
               {"", false, 0},          {"-5", false, 0},     {"1::2", false, 0}};
  for (const Case& c : cases) {
    long s = -1;
    EXPECT_EQ(ParseDuration(c.text, &s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s, c.s) << c.text;
    }
  }
}

}  // namespace
}  // namespace ui
