// What chanmgrd does to the table: creates it, advances ramps, closes it. Kept apart from the
// program so that tests run it in-process.
#pragma once
#include <cstdint>
#include <string>

#include "chanmgr/settings.h"
#include "chanmgr/table.h"

namespace chanmgr {

// Creates the instance's table in state Building, after marking a stale one (left by a killed
// manager) closed; null on failure, with the reason in *error.
Header* CreateTable(const Settings& s, std::string* error);

// Opens the table to every process (after the events exist).
void PublishTable(Header* h);

// Marks the table closed (attached processes stop using it) and removes its name.
void CloseTable(Header* h);

// Moves every running ramp that was started here (not copied in by a gateway) to nowMs and
// notifies its subscribers when the ramp notifies. Gives the number of ramps moved.
int AdvanceRamps(Table& t, uint64_t nowMs);

// Renames the journal to <file>.1 when it is larger than maxKB.
void RotateJournal(const std::string& file, int maxKB);

}  // namespace chanmgr
