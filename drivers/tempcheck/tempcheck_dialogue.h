// The multi-sensor reference's dialogue: three queries in rotation, each written once the answer
// to the one before has come (ending in CR LF), collected over the following polls.
//
// Nothing is sent at start: the first query goes out when ten polls went by without a byte, like
// any repeat. Every ten silent polls the port is reset and the current query sent again; the
// 26th such series leaves the reference failed.
#pragma once

#include "drivers/calref/reference_dialogue.h"
#include "drivers/tempcheck/key_decode.h"

namespace tempcheck {

inline constexpr const char* kQueries[3] = {
    "?Tmoyen, ?Hmoyen, ?HomogT, ?HomogH, ?TRosee",
    "?T1, ?T2, ?T3, ?T4, ?T5, ?T6, ?T7, ?T8, ?T9",
    "?T10, ?T11, ?T12, ?T13, ?T14, ?T15",
};

class TempcheckDialogue : public calref::ReferenceDialogue {
 public:
  static constexpr int kSeriesLimit = 25;

  TempcheckDialogue(calref::ReferenceLine& line, calref::Bench& bench)
      : ReferenceDialogue(line, bench, kSeriesLimit, kChannels) {}

  // The index of the query outstanding (or next to be sent), 0 to 2.
  int Query() const { return query_; }

 protected:
  void Restart() override;
  void Exchange() override;

 private:
  void SendQuery();

  int query_ = 0;
};

}  // namespace tempcheck
