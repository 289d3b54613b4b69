// Administration commands of the gateway programs: the users a server accepts, the credential
// pairs and trusted certificates of a client. The password is read from the terminal without
// echo (or as one line of standard input) and never appears on a command line.
#pragma once

namespace gateway {

enum class AdminRole { Server, Client };

// Runs the command in argv[1..] for the role and gives the exit code (0 done, 1 failed,
// 2 bad usage; --help prints the usage and gives 0).
int AdminMain(int argc, char** argv, AdminRole role);

}  // namespace gateway
