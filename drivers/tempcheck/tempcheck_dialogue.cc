#include "drivers/tempcheck/tempcheck_dialogue.h"

namespace tempcheck {

void TempcheckDialogue::SendQuery() {
  answer_.Restart();
  line_.WriteLine(kQueries[query_]);
}

void TempcheckDialogue::Restart() {
  query_ = 0;
  line_.ResetPort();
  SendQuery();
}

void TempcheckDialogue::Exchange() {
  std::string_view read;
  switch (answer_.ReadFrom(line_, &read)) {
    case calref::AnswerBuffer::Got::Answer:
      DecodeKeys(calref::AnswerText(read, 2), std::span<float, kChannels>(values_.data(), kChannels));
      query_ = (query_ + 1) % 3;
      SendQuery();
      silence_.Clear();
      return;
    case calref::AnswerBuffer::Got::Part:
      return;
    case calref::AnswerBuffer::Got::Nothing:
      break;
  }
  if (!silence_.Miss()) return;
  if (silence_.Failed()) return Fail();
  line_.ResetPort();
  SendQuery();
}

}  // namespace tempcheck
