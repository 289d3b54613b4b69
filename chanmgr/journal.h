// The journal: one line per report, appended to the instance's journal file by the reporting
// process itself (no lock; one write per line), so that a report never waits for chanmgrd.
#pragma once
#include <string>

namespace chanmgr {

// Writes "<date time> <module>[<id>] <kind>: <text>" (line breaks in text become spaces);
// echo also writes it on stderr. (SetExceptionError has a signal-safe path of its own.)
void JournalLine(const char* kind, const char* text, bool echo);

}  // namespace chanmgr
