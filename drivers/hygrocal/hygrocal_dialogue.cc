#include "drivers/hygrocal/hygrocal_dialogue.h"

#include "drivers/hygrocal/reading_decode.h"

namespace hygrocal {

void HygrocalDialogue::Exchange() {
  if (step_ < kPolling) return SetUpStep();
  Listen();
}

void HygrocalDialogue::SetUpStep() {
  std::string answer;
  switch (step_) {
    case 0:
      line_.ClosePort();
      if (!line_.OpenPort(portText_)) return Fail();
      step_ = 1;
      return;
    case 1:
      line_.WriteLine("S");
      attempts_ = 0;
      step_ = 2;
      return;
    case 2:
      line_.WriteLine("SERI H");
      step_ = 3;
      return;
    case 3:
      return Answered(line_.ReadLine(&answer), 2, false);
    case 4:
      line_.WriteLine("UNIT M");
      step_ = 5;
      return;
    case 5:
      return Answered(line_.ReadLine(&answer), 4, true);
    case 6:
      line_.WriteLine("SMODE STOP");
      step_ = 7;
      return;
    case 7: {
      bool ok = line_.ReadLine(&answer);
      return Answered(ok && answer.find("STOP") != std::string::npos, 6, true);
    }
    default:
      Request();
      step_ = kPolling;
  }
}

void HygrocalDialogue::Answered(bool ok, int retry, bool failWhenExhausted) {
  if (ok) {
    attempts_ = 0;
    ++step_;
    return;
  }
  if (++attempts_ < kAttempts) {
    step_ = retry;
    return;
  }
  if (failWhenExhausted) return Fail();
  step_ = 0;
  silence_.AddSeries();
  if (silence_.Failed()) Fail();
}

void HygrocalDialogue::Request() {
  answer_.Restart();
  line_.WriteLine("SEND");
}

void HygrocalDialogue::Listen() {
  std::string_view read;
  switch (answer_.ReadFrom(line_, &read)) {
    case calref::AnswerBuffer::Got::Answer: {
      Reading r;
      if (DecodeReading(calref::AnswerText(read, 1), &r)) {
        values_[0] = r.temperature;
        values_[1] = r.humidity;
      }
      Request();
      silence_.Clear();
      return;
    }
    case calref::AnswerBuffer::Got::Part:
      return;
    case calref::AnswerBuffer::Got::Nothing:
      break;
  }
  if (!silence_.Miss()) return;
  if (silence_.Failed()) return Fail();
  line_.ResetPort();
  step_ = 1;
}

}  // namespace hygrocal
