#include "drivers/emul232/emulator.h"

#include <gtest/gtest.h>

#include "drivers/emul232/testing/memory_store.h"
#include "drivers/emul232/value_table.h"

namespace emul232 {
namespace {

using testing::MemoryStore;
using testing::StoredVar;
using testing::WriteCall;

std::string Framed(const std::string& body) { return "\x13\r" + body + "\r\x11\r"; }
const std::string kAckFrame = Framed("\x06");
const std::string kNakFrame = Framed("\x15");

class EmulatorTest : public ::testing::Test {
 protected:
  EmulatorTest() {
    store.Add("Marche_Arret");
    store.AddText("Defaut");
    store.AddText("Programme En Cours", "ESSAI0");
  }
  void Attach() { emulator.Attach(); }
  std::string Ask(const std::string& line) { return emulator.AnswerRequest(line); }
  // The body of a successful answer, or "NAK".
  std::string Body(const std::string& line) {
    std::string a = Ask(line);
    if (a == kNakFrame) return "NAK";
    EXPECT_EQ(a.substr(0, 2), "\x13\r") << line;
    EXPECT_EQ(a.substr(a.size() - 3), "\r\x11\r") << line;
    return a.substr(2, a.size() - 5);
  }

  MemoryStore store;
  plat::ManualClock clock{0, true};
  std::tm today{};
  Emulator emulator{store, clock, [this] { return today; }};
};

TEST_F(EmulatorTest, AttachCreatesSegmentNumberAtZeroAndHoldsTheRunsVariables) {
  Attach();
  ASSERT_NE(store.Find("Numeroseg"), nullptr);
  EXPECT_TRUE(store.Find("Numeroseg")->created);
  EXPECT_EQ(store.writes, (std::vector<WriteCall>{{"Numeroseg", 0, true, 0, 0}}));
  EXPECT_EQ(store.Find("Marche_Arret")->holds, 1);
  EXPECT_EQ(store.Find("Defaut")->holds, 1);
  EXPECT_EQ(store.Find("Programme En Cours")->holds, 1);
}

TEST_F(EmulatorTest, ASegmentNumberMadeByAnotherProgramIsUsedNotReset) {
  store.Add("NUMEROSEG", 4);
  store.Add("TrueManuel", 0);
  Attach();
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(Body("?S"), "SEG=4");
  EXPECT_EQ(Body("?M"), "MARCHE=0") << "the run's variables are opened all the same";
}

TEST_F(EmulatorTest, QueriesOfTheTable) {
  store.Add("Tcuve", 23.46f);
  store.Add("ConsHum", 55.4f);
  store.Add("Conscuve", -12.25f).slope = 0.55f;
  store.Add("Humcuve", 61.6f);
  store.Add("TminUtil", -70);
  store.Add("TmaxUtil", 180);
  Attach();
  struct Case {
    const char* line;
    const char* body;
  } cases[] = {
      {"?T", "TETA =23.5"},
      {"?t", "TETA =23.5"},
      {"?B", "CHUM=55"},
      {"?C", "CONSIGNE=-12.2"},
      {"?U", "HUM=62"},
      {"?V", "PENTC=0.6"},
      {"?LB", "Secumini=-70.0"},
      {"?LH", "Secumaxi=180.0"},
      {"?Lh", "Secumaxi=180.0"},
      {"?LX", "NAK"},
      {"?L", "NAK"},
      {"?X", "NAK"},
      {"?", "NAK"},
      {"T?", "NAK"},
      {"?P15", "T cuve=23.5"},
      {"?P9", "NAK"},
      {"?P400", "NAK"},
      {"?P-1", "NAK"},
      {"?P", "NAK"},
      {"?P0", "NAK"},
      {"?P16", "NAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.line), c.body) << c.line;
  EXPECT_EQ(store.OpenHolds(), 3) << "only the run's own stay held";
}

TEST_F(EmulatorTest, MissingVariablesFailTheirQueries) {
  Attach();
  for (const char* line : {"?T", "?B", "?C", "?U", "?V", "?R", "?LB", "?S", "?F", "?P15", "?P8", "?I"})
    EXPECT_EQ(Ask(line), kNakFrame) << line;
  store.Add("TminUtil");
  EXPECT_EQ(Ask("?LB"), kNakFrame) << "TmaxUtil must exist too";
}

TEST_F(EmulatorTest, RunAndAlarmFromMarcheArretAndDefaut) {
  Attach();
  EXPECT_EQ(Body("?M"), "MARCHE=0");
  EXPECT_EQ(Body("?A"), "ALARME=0");
  EXPECT_EQ(Body("?H"), "OK");
  store.Find("Defaut")->textValue = "Porte ouverte";
  EXPECT_EQ(Body("?M"), "MARCHE=-1");
  EXPECT_EQ(Body("?A"), "ALARME=1");
  EXPECT_EQ(Body("?H"), "Porte ouverte");
  store.Find("Marche_Arret")->value = 2.7f;
  EXPECT_EQ(Body("?M"), "MARCHE=2");
  store.Find("Defaut")->textValue = std::string(120, 'x');
  EXPECT_EQ(Body("?H"), std::string(79, 'x'));
}

TEST_F(EmulatorTest, WithoutTheRunsVariablesRunQueriesFail) {
  MemoryStore bare;
  Emulator e(bare, clock, [] { return std::tm{}; });
  e.Attach();
  bare.Add("Marche_Arret", 1);  // too late: it was not there at the start
  bare.AddText("Defaut");
  for (const char* line : {"?M", "?A", "?H", "!A", "!M"}) EXPECT_EQ(e.AnswerRequest(line), kNakFrame) << line;
  EXPECT_EQ(e.AnswerRequest("?P100"), Framed("General=-1")) << "a table row opens its variable itself";
}

TEST_F(EmulatorTest, ProgramNameOrManualMode) {
  store.Add("TrueManuel", 0);
  Attach();
  EXPECT_EQ(Body("?F"), "PROG=ESSAI0");
  store.Find("TrueManuel")->value = 1;
  EXPECT_EQ(Body("?F"), "PROG=PROGRAMME");
}

TEST_F(EmulatorTest, RowFormats) {
  store.Add("TpsTot_Ecoul\xE9", 3725);
  store.Add("TpsTot_Restant", 90061.9f);
  store.AddText("Heure", "14:05:09");
  store.Add("Conscuve").remaining = 90;
  store.Add("StatDef", 0.2f);
  store.Add("SL21", -0.0f);
  store.Add("HumCuve", 55);
  store.Add("TrueManuel", 0);
  store.Add("TemprestSeg", 4);
  today.tm_mday = 5, today.tm_mon = 2, today.tm_year = 126;
  Attach();
  store.Find("Marche_Arret")->value = 1;
  struct Case {
    int row;
    const char* text;
  } cases[] = {
      {1, "Date=05/03/26"},
      {2, "Heure=14:05:09"},
      {4,
       "Cycle \xE9"
       "coul\xE9=01:02:05"},
      {6, "Reste essai=25:01:01"},
      {7,
       "Dur\xE9"
       "e segment=00:00:00"},
      {8, "Reste segment=00:01:30"},
      {96, "Humidit\xE9=55"},
      {100, "General=-1"},
      {140, "General=-1"},
      {124, "Alarme generale=-1"},
      {199, "RL1=0"},
      {162, "SEG=0"},
  };
  for (const Case& c : cases) EXPECT_EQ(emulator.FormatRow(c.row).value_or("NAK"), c.text) << c.row;
  store.Find("Marche_Arret")->value = 0;
  EXPECT_EQ(Body("?P100"), "General=0");
  EXPECT_EQ(store.OpenHolds(), 3);
}

TEST_F(EmulatorTest, RemainingRampTimeInMinutes) {
  StoredVar& cons = store.Add("Conscuve");
  Attach();
  struct Case {
    float seconds;
    const char* body;
  } cases[] = {{90, "RESTE=2"}, {0, "RESTE=0"}, {29, "RESTE=1"}, {31, "RESTE=1"}, {3600, "RESTE=60"}};
  for (const Case& c : cases) {
    cons.remaining = c.seconds;
    EXPECT_EQ(Body("?R"), c.body) << c.seconds;
  }
}

TEST_F(EmulatorTest, SegmentNumberFromTheCounterInManualModeElseFromNumeroseg) {
  store.Add("TrueManuel", 1);
  store.Add("Conscuve", 20);
  store.Add("ConsHum", 0);
  Attach();
  store.Find("Numeroseg")->value = 7.9f;
  EXPECT_EQ(Body("?S"), "SEG=0");
  EXPECT_EQ(Ask("!S02500030"), kAckFrame);
  EXPECT_EQ(Ask("!S02500030"), kAckFrame);
  EXPECT_EQ(Body("?S"), "SEG=2");
  EXPECT_EQ(Body("?P162"), "SEG=2");
  store.Find("TrueManuel")->value = 0;
  EXPECT_EQ(Body("?S"), "SEG=7");
}

TEST_F(EmulatorTest, DefaultCompositeAnswer) {
  store.AddText("Heure", "10:00:00");
  store.Add("StatDef", 0);
  store.Add("Conscuve", 25).remaining = 61;
  store.Add("Tcuve", 23.46f);
  Attach();
  store.Find("Marche_Arret")->value = 1;
  EXPECT_EQ(Body("?I"), "10:00:00 -1 0 00:01:01 25.0 23.5 ");
  EXPECT_EQ(Ask("!Ino fields here"), kAckFrame);
  EXPECT_EQ(Body("?I"), "10:00:00 -1 0 00:01:01 25.0 23.5 ") << "a template without fields";
}

TEST_F(EmulatorTest, TemplateAndFieldFormats) {
  store.Add("Tcuve", 23.46f);
  store.Add("HumCuve", 55);
  Attach();
  EXPECT_EQ(Ask("!IT=[15] H=[96]"), kAckFrame);
  EXPECT_EQ(Body("?I"), "T=23.5 H=55");
  EXPECT_EQ(Ask("!J,#.##,#"), kAckFrame);
  EXPECT_EQ(Body("?I"), "T=23.50 H=55");
  EXPECT_EQ(Ask("!J,,#.###"), kAckFrame);
  EXPECT_EQ(Body("?I"), "T=23.5 H=55.000") << "earlier formats are cleared; an empty one keeps the value";
  EXPECT_EQ(Ask("!J"), kAckFrame);
  EXPECT_EQ(Body("?I"), "T=23.5 H=55");
  EXPECT_EQ(Ask("![15]"), kNakFrame);
  EXPECT_EQ(Ask("!I<[96]|[9]>"), kAckFrame);
  EXPECT_EQ(Ask("?I"), kNakFrame) << "a row that fails fails the whole answer";
}

TEST_F(EmulatorTest, UnclosedBracketLeavesTheTemplateInForce) {
  store.Add("Tcuve", 23.46f);
  store.Add("HumCuve", 55);
  Attach();
  ASSERT_EQ(Ask("!IT=[15] H=[96]"), kAckFrame);
  EXPECT_EQ(Ask("!IX=[15] Y=[96"), kAckFrame);
  EXPECT_EQ(Body("?I"), "T=23.5 H=55");
}

TEST(TemplateParse, LiteralsAndRows) {
  std::optional<Template> t = ParseTemplate("A[15]B[25]C");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->literals, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(t->rows, (std::vector<int>{15, 25}));
  t = ParseTemplate("plain");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->rows.empty());
  EXPECT_FALSE(ParseTemplate("A[15]B[2"));
  std::string many;
  for (int i = 0; i < 60; ++i) many += "[15]";
  t = ParseTemplate(many + "[");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rows.size(), kMaxFields);
  EXPECT_EQ(t->literals.back(), std::string(many.substr(4 * kMaxFields)) + "[")
      << "the rest is the final literal";
}

TEST(FieldFormat, DecimalsFromTheCharactersAfterTheDot) {
  EXPECT_EQ(ApplyFormat("23.5", "#.##"), "23.50");
  EXPECT_EQ(ApplyFormat("55", "#"), "55");
  EXPECT_EQ(ApplyFormat("23.5", "#"), "24");
  EXPECT_EQ(ApplyFormat("23.5", "#."), "24");
  EXPECT_EQ(ApplyFormat("-1", "#.0"), "-1.0");
  EXPECT_EQ(ApplyFormat("01:02:05", "#.#"), "1.0");
  EXPECT_EQ(ApplyFormat("23.5", ""), "23.5");
  EXPECT_EQ(ApplyFormat("23.5", "x.##"), "23.5");
  EXPECT_EQ(ApplyFormat("nan", "#.#"), "nan");
  EXPECT_EQ(ApplyFormat("23.46", "#.######"), "23.460000");
}

TEST_F(EmulatorTest, LongBodiesAreCutInsideTheFrame) {
  store.Add("Tcuve", 1);
  Attach();
  ASSERT_EQ(Ask("!I" + std::string(190, 'a') + "[15]"), kAckFrame);
  ASSERT_EQ(Ask("!J,#." + std::string(150, '#')), kAckFrame);
  std::string a = Ask("?I");
  EXPECT_EQ(a.size(), kMaxAnswer);
  EXPECT_EQ(a.substr(0, 2), "\x13\r");
  EXPECT_EQ(a.substr(a.size() - 3), "\r\x11\r");
}

TEST_F(EmulatorTest, StartStopAndPage) {
  store.Add("PageDashpan", 0);
  Attach();
  EXPECT_EQ(Ask("!M"), kAckFrame);
  EXPECT_EQ(store.Value("Marche_Arret"), 1);
  EXPECT_EQ(Ask("!a"), kAckFrame);
  EXPECT_EQ(store.Value("Marche_Arret"), 0);
  EXPECT_EQ(Ask("!E5"), kAckFrame);
  EXPECT_EQ(store.Value("PageDashpan"), 5);
  EXPECT_EQ(Ask("!C"), "\x13\x06\r\x11\r");
  EXPECT_EQ(store.Value("PageDashpan"), 3);
  store.Find("PageDashpan")->refuseWrites = true;
  EXPECT_EQ(Ask("!E4"), kNakFrame);
  EXPECT_EQ(Ask("!C"), kNakFrame);
  EXPECT_EQ(Ask("!X"), kNakFrame);
  EXPECT_EQ(Ask("!"), kNakFrame);
}

TEST_F(EmulatorTest, ClearWithoutPageIsRefused) {
  Attach();
  EXPECT_EQ(Ask("!C"), kNakFrame);
  EXPECT_EQ(Ask("!E1"), kNakFrame);
}

TEST_F(EmulatorTest, WriteRowOfTheTable) {
  store.Add("Tbain", 0);
  store.Add("GrpAux", 0);
  store.Add("TemprestSeg", 0);
  store.Add("TminUtil");
  store.Add("TmaxUtil");
  Attach();
  struct Case {
    const char* line;
    bool ack;
    const char* name;
    float value;
  } cases[] = {
      {"!P18=12.5", true, "Tbain", 12.5f},
      {"!P18= -3", true, "Tbain", -3},
      {"!P101=0.3", true, "GrpAux", 1},
      {"!P101=0", true, "GrpAux", 0},
      {"!P8=42", true, "TemprestSeg", 42},
      {"!P18", false, "Tbain", -3},
      {"!P7=1", false, "", 0},
      {"!P2=x", false, "", 0},
      {"!P320=1", false, "", 0},
      {"!P15=1", false, "", 0},
      {"!LB=-40", true, "TMinUtil", -40},
      {"!LH=150", true, "TmaxUtil", 150},
      {"!LX=1", false, "", 0},
      {"!LB", false, "", 0},
      {"!P18=7.5x", true, "Tbain", 7.5f},
      {"!P18=.5", true, "Tbain", 0.5f},
      {"!P18=abc", false, "Tbain", 0.5f},
      {"!P18=nan", false, "Tbain", 0.5f},
      {"!P18=-inf", false, "Tbain", 0.5f},
      {"!P18=1e39", false, "Tbain", 0.5f},
      {"!P18=", false, "Tbain", 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.line), c.ack ? kAckFrame : kNakFrame) << c.line;
    if (c.name[0]) {
      EXPECT_EQ(store.Value(c.name), c.value) << c.line;
    }
  }
  EXPECT_EQ(store.OpenHolds(), 3);
}

TEST_F(EmulatorTest, WritingTheSegmentRowKeepsOurVariable) {
  store.Add("TrueManuel", 0);
  Attach();
  EXPECT_EQ(Ask("!P162=6"), kAckFrame);
  EXPECT_EQ(Body("?S"), "SEG=6");
  EXPECT_EQ(store.Find("Numeroseg")->holds, 1) << "our own variable is never closed by a request";
}

TEST_F(EmulatorTest, ManualSegmentRampsBothSetPoints) {
  store.Add("TrueManuel", 1);
  store.Add("Conscuve", 20);
  store.Add("ConsHum", 40);
  Attach();
  store.writes.clear();
  EXPECT_EQ(Ask("!S02500030"), kAckFrame);
  EXPECT_EQ(store.writes,
            (std::vector<WriteCall>{{"Conscuve", 20.00001f, true, 25, 1800}, {"ConsHum", 0, false, 0, 0}}));
  store.writes.clear();
  store.Find("Conscuve")->value = 22;
  EXPECT_EQ(Ask("!S025000066070"), kAckFrame);
  EXPECT_EQ(store.writes, (std::vector<WriteCall>{{"Conscuve", 22.00001f, true, 25, 360},
                                                  {"ConsHum", 60.00001f, true, 70, 360}}));
  store.writes.clear();
  EXPECT_EQ(Ask("!S025000006070"), kAckFrame) << "no minutes: steps";
  EXPECT_EQ(store.writes,
            (std::vector<WriteCall>{{"Conscuve", 25, true, 25, 0}, {"ConsHum", 70, true, 70, 0}}));
  store.writes.clear();
  EXPECT_EQ(Ask("!S0300000065"), kAckFrame);
  EXPECT_EQ(store.writes, (std::vector<WriteCall>{{"Conscuve", 30, true, 30, 0},
                                                  {"ConsHum", 65.00001f, true, 65.00001f, 0}}));
  EXPECT_EQ(emulator.ManualSegments(), 4);
  EXPECT_EQ(Ask("!S0250003"), kNakFrame) << "nine characters";
  store.Find("TrueManuel")->value = 0;
  store.writes.clear();
  EXPECT_EQ(Ask("!S02500030"), kNakFrame);
  EXPECT_EQ(Ask("!S025000006070"), kNakFrame);
  EXPECT_TRUE(store.writes.empty());
}

TEST_F(EmulatorTest, ManualSegmentNeedsBothSetPoints) {
  store.Add("TrueManuel", 1);
  store.Add("Conscuve", 20);
  Attach();
  EXPECT_EQ(Ask("!S02500030"), kNakFrame);
  EXPECT_EQ(emulator.ManualSegments(), 0);
}

TEST_F(EmulatorTest, RunProgramWhileStoppedOnly) {
  Attach();
  EXPECT_EQ(Ask("!R=ESSAI1.PRG"), kAckFrame);
  EXPECT_EQ(store.Text("Programme en cours"), "ESSAI1");
  EXPECT_EQ(store.Value("Marche_Arret"), 1);
  EXPECT_EQ(clock.NowMs(), 100u);
  EXPECT_EQ(store.writes.back(), (WriteCall{"Marche_Arret", 1, true, 0, 0}));
  EXPECT_EQ(Ask("!R=ESSAI2.PRG"), kNakFrame);
  EXPECT_EQ(store.Text("Programme en cours"), "ESSAI1");
}

TEST_F(EmulatorTest, RunProgramIsNotStartedOnANameThatWasRefused) {
  Attach();
  store.Find("Programme En Cours")->refuseWrites = true;
  EXPECT_EQ(Ask("!R=ESSAI1.PRG"), kNakFrame);
  EXPECT_EQ(store.Value("Marche_Arret"), 0);
}

TEST_F(EmulatorTest, CancelInManualMode) {
  store.Add("TrueManuel", 1);
  store.Add("Conscuve", 20);
  store.Add("ConsHum", 0);
  store.Add("Annulation_Essai", 0);
  store.Add("PageDashpan", 0);
  Attach();
  store.Find("Marche_Arret")->value = 1;
  ASSERT_EQ(Ask("!S02500030"), kAckFrame);
  store.writes.clear();
  uint32_t before = clock.NowMs();
  EXPECT_EQ(Ask("!Q"), kAckFrame);
  EXPECT_EQ(clock.NowMs() - before, 3000u);
  EXPECT_EQ(store.writes, (std::vector<WriteCall>{{"Marche_Arret", 0, true, 0, 0},
                                                  {"Annulation_Essai", 1, true, 0, 0},
                                                  {"PageDashpan", 2, true, 0, 0}}));
  EXPECT_EQ(emulator.ManualSegments(), 0);
  store.Find("TrueManuel")->value = 0;
  EXPECT_EQ(Ask("!Q"), kNakFrame);
}

TEST_F(EmulatorTest, SegmentTrackerOnEverySecondCycle) {
  store.Add("TrueManuel", 0);
  StoredVar& cons = store.Add("Conscuve", 20);
  Attach();
  StoredVar& run = *store.Find("Marche_Arret");
  run.value = 1;
  cons.rampState = 1;
  cons.remaining = 600;
  emulator.EndOfCycle();  // first: tracks
  EXPECT_EQ(emulator.SegmentDuration(), 600);
  cons.remaining = 590;
  emulator.EndOfCycle();  // second: nothing
  emulator.EndOfCycle();  // third
  EXPECT_EQ(emulator.SegmentDuration(), 600) << "the ramp goes on";
  cons.remaining = 1200;  // a new segment
  emulator.EndOfCycle();
  emulator.EndOfCycle();
  EXPECT_EQ(emulator.SegmentDuration(), 1200);
  EXPECT_EQ(Body("?P7"),
            "Dur\xE9"
            "e segment=00:20:00");
  cons.rampState = 0;
  cons.remaining = 5000;
  emulator.EndOfCycle();
  emulator.EndOfCycle();
  EXPECT_EQ(emulator.SegmentDuration(), 1200) << "no ramp: nothing changes";
  store.Find("TrueManuel")->value = 1;
  store.Add("ConsHum");
  ASSERT_EQ(Ask("!S02500045"), kAckFrame);
  emulator.EndOfCycle();
  emulator.EndOfCycle();
  EXPECT_EQ(emulator.SegmentDuration(), 2700);
  store.Find("Defaut")->textValue =
      "D\xE9"
      "faut";
  run.value = 0;
  emulator.EndOfCycle();
  emulator.EndOfCycle();
  EXPECT_EQ(emulator.SegmentDuration(), 0);
  EXPECT_EQ(store.OpenHolds(), 3);
}

TEST_F(EmulatorTest, NamesInEitherCaseReachOneVariable) {
  store.Add("ConsCuve", 25);
  store.Add("HumCuve", 48);
  Attach();
  EXPECT_EQ(Body("?C"), "CONSIGNE=25.0");
  EXPECT_EQ(Body("?P25"), "Cons cuve=25.0");
  EXPECT_EQ(Body("?U"), "HUM=48");
  EXPECT_EQ(Body("?P96"), "Humidit\xE9=48");
}

}  // namespace
}  // namespace emul232
