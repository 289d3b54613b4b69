// PlugInLink: a plug-in's binding to the program editor through the text variable
// "Prog_PlugIn". The plug-in writes a request, the editor carries it out on the program it holds
// and writes its answer (or an empty text) into the same variable. Every wait is a bounded poll
// on the caller's thread (999 reads); a read that finds the variable gone (result 3) ends the
// process at once with exit code 0, wherever it happens, as the editor ending the exchange means.
//
// Requests written without a wait (PostRequest) are not lost to the next one: before the link
// writes again it lets the editor take the earlier request first (the variable's text no longer
// being that request, within the same bounded poll). A quick editor costs nothing; texts and
// their order are unchanged.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plugins {

// What the link needs of the exchange variable (the variable manager in the programs, a fake in
// unit tests).
class ExchangeVar {
 public:
  virtual ~ExchangeVar() = default;
  // GetV into buffer of size: 1 or 2 read, 3 the variable went away, 0 failed.
  virtual int Read(char* buffer, int size) = 0;
  // SetV(handle, text, true, 0.0, 0).
  virtual void Write(const std::string& text) = 0;
  // SearchV finds the variable.
  virtual bool Exists() = 0;
  // A system sleep; 0 gives up the rest of the time slice.
  virtual void Sleep(uint32_t ms) = 0;
};

// "Prog_PlugIn" on the variable manager; ends the process with exit code 0 (no message) when
// the variable cannot be opened: the editor is not there.
std::unique_ptr<ExchangeVar> OpenEditorVariable();

class PlugInLink {
 public:
  static constexpr int kPolls = 999;
  // readSize: the answer buffer the plug-in reads into (180 or 100 characters).
  PlugInLink(ExchangeVar& var, int readSize) : var_(var), readSize_(readSize) {}

  // Writes the request and waits (1 ms between reads) until the text differs from it; true
  // when an answer came (Answer()), false when the wait ran out (Answer() is the last read).
  bool Exchange(std::string_view request);
  // Writes the request; no wait.
  void PostRequest(std::string_view request);
  // Waits (2 ms before each read) until the text is empty; gives up silently.
  void WaitCleared();
  // Waits (2 ms before each read) for a text holding both "val=" and "duree=".
  bool WaitSegmentAnswer(float* value, long* duration);
  // Waits (2 ms before each read) for a text holding "count=" (Answer() then holds it).
  bool WaitLoopAnswer();
  // Ends the process (exit code 0) when the variable has gone.
  void ExitIfGone();

  const std::string& Answer() const { return answer_; }

 private:
  // Reads the variable into Answer(); result 3 ends the process.
  void ReadAnswer();
  void Write(std::string_view request);

  ExchangeVar& var_;
  int readSize_;
  std::string answer_;
  std::string unread_;  // the last request written without a wait, until the editor took it
};

}  // namespace plugins
