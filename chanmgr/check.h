// Consistency of the table: what must hold between changes (the tests check it after writers
// were killed). The caller holds the lock.
#pragma once
#include <string>

#include "chanmgr/table.h"

namespace chanmgr {

// true when every live row is valid and found by the index under its name, the index holds
// nothing else, free and removed rows are blank, the free count and the parameter pool match
// the rows, and no change is half done. Otherwise false and the first fault in *why.
bool CheckTable(const Table& t, std::string* why);

}  // namespace chanmgr
