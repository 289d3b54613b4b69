// The instance: one "PC" of the suite. QR_INSTANCE names it (default "default"); programs of one
// instance share its runtime folder and its shared-memory objects, and never see another
// instance's. Tests run private instances side by side.
#pragma once
#include <string>

namespace plat {

// The instance name from QR_INSTANCE, or "default". Only [A-Za-z0-9_.-] are kept.
const std::string& InstanceName();

// The instance's runtime folder (sockets, queues' lock files), created with mode 0700:
// $QR_RUNTIME_DIR if set, else $XDG_RUNTIME_DIR/quorrel/<instance>, else
// /tmp/quorrel-<uid>/<instance>. Ends without a slash. Every level it adds must be a private
// folder (IsPrivateFolder); if one is not, the process ends with exit code 1 and a message.
const std::string& RuntimeDir();

// Makes path and the folders above it that are missing, owner-only (0700).
void MakePrivateDirs(const std::string& path);

// true when path is a folder (not a link) owned by this user that no one else may write to.
bool IsPrivateFolder(const std::string& path);

// The name of a shared-memory object of the instance for shm_open: "/qr.<instance>.<object>".
std::string ShmName(const std::string& object);

}  // namespace plat
