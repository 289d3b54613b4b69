// The configuration dialog on the headless backend, on a line of a pseudo-terminal.
#include "drivers/raw232/conf_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/profile.h"
#include "platform/test_temp_dir.h"
#include "platform/testing/pty_line.h"
#include "ui/headless.h"
#include "ui/message_box.h"
#include "ui/ui_test_support.h"

namespace raw232 {
namespace {

// The dialog running modally on another thread, as the driver's message thread runs it.
struct ModalRun {
  explicit ModalRun(ui::Dialog& d) : d_(d), t_([this] { code = d_.Execute(); }) {
    EXPECT_TRUE(d_.WaitOpen(30000));
  }
  int Join() {
    t_.join();
    return code;
  }
  ui::Dialog& d_;
  std::atomic<int> code{-100};
  std::thread t_;
};

class ConfDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::UseDrivenHeadless();
    ASSERT_TRUE(pty_.Ok());
    ui::headless::TakeBoxes();
  }
  std::string File() const { return dir_ / "QR_raw232.inf"; }
  std::string Key(const char* key) const { return plat::GetProfileString(File(), "Config", key, "?"); }

  plat::testing::MappedPtyLine pty_{{2}};
  plat::testing::TempDir dir_;
  Line line_;
};

TEST_F(ConfDialogTest, LanguageTestIsExact) {
  EXPECT_EQ(ConfDialogId("FR"), kFrenchDialog);
  EXPECT_EQ(ConfDialogId("fr"), kEnglishDialog);
  EXPECT_EQ(ConfDialogId("EN"), kEnglishDialog);
  EXPECT_EQ(ConfDialogTemplate(true).caption, "Raw232 - configuration communication");
  EXPECT_EQ(ConfDialogTemplate(false).caption, "Raw232 - communication configuration");
}

TEST_F(ConfDialogTest, EmptyModeShowsTheModeInUseWithCrLfFramingAndEnablesByFraming) {
  line_.SetCurrent("COM2: baud=9600 parity=N data=8 stop=1", 0, 0);
  dir_.Write("QR_raw232.inf", "[Config]\nMode=\nMessage=50,20\nEot_Reply=1\n");
  TConf d(line_, File(), kEnglishDialog);
  ModalRun run(d);
  EXPECT_EQ(d.GetItemText(kModeEdit), "COM2: baud=9600 parity=N data=8 stop=1");
  EXPECT_EQ(d.GetItemText(kTtEdit), "0");
  EXPECT_TRUE(d.IsItemChecked(kRadioCrLf));
  EXPECT_TRUE(d.IsItemChecked(kEotCr));
  EXPECT_FALSE(d.IsItemEnabled(kTtEdit));
  EXPECT_TRUE(d.IsItemEnabled(kEotLf));
  d.Click(kRadioTimed);
  EXPECT_TRUE(d.IsItemEnabled(kTtEdit) && d.IsItemEnabled(kNcEdit));
  EXPECT_FALSE(d.IsItemEnabled(kEotCrLf) || d.IsItemEnabled(kEotCr) || d.IsItemEnabled(kEotLf));
  d.Click(kRadioTcpRaw);
  EXPECT_FALSE(d.IsItemEnabled(kTtEdit) || d.IsItemEnabled(kEotCr));
  d.Click(ui::IDCANCEL);
  EXPECT_EQ(run.Join(), ui::IDCANCEL);
  EXPECT_EQ(Key("Mode"), "");  // Cancel changes nothing
}

TEST_F(ConfDialogTest, SetupSelectsFromTheFile) {
  struct Case {
    const char* file;
    int framing, eot;
  };
  const Case cases[] = {{"[Config]\nMode=COM2:9600,N,8,1\nMessage=50,20\n", kRadioTimed, kEotCrLf},
                        {"[Config]\nMode=COM2:9600,N,8,1\nEot_Reply=2\n", kRadioCrLf, kEotLf},
                        {"[Config]\nMode=127.0.0.1:4001\nEot_Reply=7\n", kRadioTcpRaw, kEotCrLf}};
  for (const Case& c : cases) {
    dir_.Write("QR_raw232.inf", c.file);
    TConf d(line_, File(), kFrenchDialog);
    ModalRun run(d);
    EXPECT_EQ(d.Caption(), "Raw232 - configuration communication");
    EXPECT_TRUE(d.IsItemChecked(c.framing)) << c.file;
    EXPECT_TRUE(d.IsItemChecked(c.eot)) << c.file;
    d.Click(ui::IDCANCEL);
    run.Join();
  }
}

TEST_F(ConfDialogTest, OkWithTimedFramingOpensTheLineAndWritesMessage) {
  dir_.Write("QR_raw232.inf", "[Config]\nMode=COM2:9600,N,8,1\n");
  TConf d(line_, File(), kEnglishDialog);
  ModalRun run(d);
  d.Click(kRadioTimed);
  d.Type(kTtEdit, "50");
  d.Type(kNcEdit, "20");
  d.Click(ui::IDOK);
  EXPECT_EQ(run.Join(), ui::IDOK);
  EXPECT_EQ(Key("Message"), "50,20");
  EXPECT_EQ(Key("EnableEOT"), "0");
  EXPECT_EQ(Key("Mode"), "COM2:9600,N,8,1");
  EXPECT_FALSE(line_.CrLf());
  EXPECT_EQ(line_.CurrentFraming().t, 70);
  auto boxes = ui::headless::TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Port sucessfully initialized");
  EXPECT_EQ(boxes[0].caption, "Raw232");
  EXPECT_EQ(boxes[0].style & ui::mb::kIconMask, ui::mb::IconInformation);
}

TEST_F(ConfDialogTest, OkWithCrLfAndCrWritesEotReplyOne) {
  dir_.Write("QR_raw232.inf", "[Config]\nMode=COM2:9600,N,8,1\nMessage=50,20\n");
  TConf d(line_, File(), kEnglishDialog);
  ModalRun run(d);
  d.Click(kRadioCrLf);
  d.Click(kEotCr);
  d.Click(ui::IDOK);
  run.Join();
  EXPECT_EQ(Key("Eot_Reply"), "1");
  EXPECT_EQ(Key("Message"), "0,0");
  EXPECT_EQ(Key("EnableEOT"), "1");
  EXPECT_TRUE(line_.CrLf());
  EXPECT_EQ(line_.EotReply(), 1);
}

TEST_F(ConfDialogTest, OkWithALineThatDoesNotOpenStillWritesTheFile) {
  struct Case {
    const char* mode;
    const char* text;
  };
  const Case cases[] = {{"COM4:9600,N,8,1", "Can't open COM4:9600,N,8,1"},
                        {"127.0.0.1:1", "Can't connect to 127.0.0.1:1"}};
  for (const Case& c : cases) {
    dir_.Write("QR_raw232.inf", "[Config]\nMode=COM2:9600,N,8,1\n");
    TConf d(line_, File(), kEnglishDialog);
    ModalRun run(d);
    d.Type(kModeEdit, c.mode);
    d.Click(kRadioTcpRaw);
    d.Click(ui::IDOK);
    run.Join();
    EXPECT_EQ(Key("Mode"), c.mode);
    EXPECT_EQ(Key("EnableEOT"), "0");
    EXPECT_EQ(line_.Current().mode, c.mode);  // the line thread keeps trying it
    auto boxes = ui::headless::TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].style & ui::mb::kIconMask, ui::mb::IconExclamation);
  }
}

}  // namespace
}  // namespace raw232
