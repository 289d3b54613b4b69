#include "drivers/emul232/value_table.h"

#include <array>

namespace emul232 {
namespace {

struct Entry {
  int n;
  Row row;
};

// Texts are cp1252: \xE9 is e acute.
constexpr Entry kEntries[] = {
    {1, {nullptr, "Date=%s", false, RowKind::Date}},
    {2, {"Heure", "Heure=%s", false, RowKind::Text}},
    {4,
     {"TpsTot_Ecoul\xE9",
      "Cycle \xE9"
      "coul\xE9=%.2i:%.2i:%.2i",
      false, RowKind::Duration}},
    {6, {"TpsTot_Restant", "Reste essai=%.2i:%.2i:%.2i", false, RowKind::Duration}},
    {7,
     {nullptr,
      "Dur\xE9"
      "e segment=%.2i:%.2i:%.2i",
      false, RowKind::SegmentDuration}},
    {8, {"TemprestSeg", "Reste segment=%.2i:%.2i:%.2i", false, RowKind::RampRemaining}},
    {15, {"Tcuve", "T cuve=%.1f", false, RowKind::Plain}},
    {16, {"TaspiAux", "T gp aux=%.1f", false, RowKind::Plain}},
    {17, {"TaspiPrinc", "T gp prin=%.1f", false, RowKind::Plain}},
    {18, {"Tbain", "T bain=%.1f", false, RowKind::Plain}},
    {19, {"PTCuveCh", "T cuve chaud=%.1f", false, RowKind::Plain}},
    {21, {"PTNacelle", "T nacelle=%.1f", false, RowKind::Plain}},
    {22, {"TminUsine", "secu min=%.1f", false, RowKind::Plain}},
    {23, {"TmaxUsine", "secu max=%.1f", false, RowKind::Plain}},
    {24, {"Pente", "Pente=%.1f", false, RowKind::Plain}},
    {25, {"ConsCuve", "Cons cuve=%.1f", false, RowKind::Plain}},
    {26, {"ConsCuveCh", "Cons cuve chaud=%.1f", false, RowKind::Plain}},
    {27, {"ConsNacelle", "Cons nacelle=%.1f", false, RowKind::Plain}},
    {28, {"ConsPente", "Cons pente=%.1f", false, RowKind::Plain}},
    {29, {"ConsBain", "Cons bain=%.1f", false, RowKind::Plain}},
    {30, {"TProduit", "T produit=%.1f", false, RowKind::Plain}},
    {32, {"TMinUtil", "Limite basse=%.1f", false, RowKind::Plain}},
    {33, {"TMaxUtil", "Limite haute=%.1f", false, RowKind::Plain}},
    {96, {"HumCuve", "Humidit\xE9=%.0f", false, RowKind::Plain}},
    {97, {"ConsHum", "Cons humide=%.0f", false, RowKind::Plain}},
    {100, {"Marche_Arret", "General=%.0f", true, RowKind::Plain}},
    {101, {"GrpAux", "Gpaux=%.0f", true, RowKind::Plain}},
    {102, {"VGrpAux", "Vannegpaux=%.0f", true, RowKind::Plain}},
    {103, {"GrpPrinc", "Gpprinc=%.0f", true, RowKind::Plain}},
    {107, {"VRempl", "Remplissage=%.0f", true, RowKind::Plain}},
    {108, {"Vidange", "Vidange=%.0f", true, RowKind::Plain}},
    {115, {"PauseProg", "Pause=%.0f", true, RowKind::Plain}},
    {124, {"StatDef", "Alarme generale=%.0f", true, RowKind::Plain}},
    {140, {"Marche_Arret", "General=%.0f", true, RowKind::Plain}},
    {162, {"Numeroseg", "SEG=%i", false, RowKind::Segment}},
    {168, {"TrueManuel", "Externe=%.0f", true, RowKind::Plain}},
    {199, {"SL21", "RL1=%.0f", true, RowKind::Plain}},
    {200, {"SL22", "RL2=%.0f", true, RowKind::Plain}},
    {201, {"SL23", "RL3=%.0f", true, RowKind::Plain}},
    {202, {"SL24", "RL4=%.0f", true, RowKind::Plain}},
};

constexpr std::array<Row, kRowCount> BuildTable() {
  std::array<Row, kRowCount> rows{};
  for (const Entry& e : kEntries) rows[e.n] = e.row;
  return rows;
}

constexpr std::array<Row, kRowCount> kTable = BuildTable();
constexpr Row kEmpty{};

}  // namespace

const Row& TableRow(int n) { return n >= 0 && n < kRowCount ? kTable[n] : kEmpty; }

}  // namespace emul232
