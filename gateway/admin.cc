#include "gateway/admin.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/pipe.h"
#include "platform/process.h"

namespace gateway {
namespace {

const char kServerUsage[] =
    "Usage: Linkserv                      serve this PC's variables on the gateway pipe VOXWIN\n"
    "       Linkserv --add-user USER      add or replace a user that may log on from other PCs\n"
    "       Linkserv --remove-user USER\n"
    "       Linkserv --fingerprint        print this server's certificate fingerprint\n"
    "The password is read from the terminal (or one line of standard input). Users, certificate\n"
    "and settings (pipe.ini) live in %s\n"
    "Exit codes: 0 \"CloseAll\" changed; 1 no variable manager (at start or since), another\n"
    "Linkserv runs, or the pipe cannot be made; 2 bad usage.\n";

const char kClientUsage[] =
    "Usage: Linknet LINKNET=COMPUTER       mirror the variables of COMPUTER on this PC\n"
    "       Linknet --add-login USER       add or replace a credential pair (tried in file order)\n"
    "       Linknet --trust COMPUTER sha256:FINGERPRINT\n"
    "                                      trust that certificate for COMPUTER (as Linkserv\n"
    "                                      --fingerprint prints it there)\n"
    "The password is read from the terminal (or one line of standard input). Credentials, trusted\n"
    "certificates and settings (pipe.ini) live in %s\n"
    "Exit codes: 0 \"CloseAll\" changed (or no computer named); 1 the link could not be set up,\n"
    "no variable manager runs, or it ended; 10 the link was lost; 2 bad usage.\n";

bool ReadPassword(std::string* out) { return plat::ReadSecretLine("Password: ", out) && !out->empty(); }

int Done(bool ok, const std::string& err) {
  if (!ok) std::fprintf(stderr, "%s\n", err.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int AdminMain(int argc, char** argv, AdminRole role) {
  std::string cmd = argc > 1 ? argv[1] : "", err, password;
  bool server = role == AdminRole::Server;
  if (cmd == "--help" || cmd == "-h") {
    std::printf(server ? kServerUsage : kClientUsage, plat::PipeConfigDir().c_str());
    return 0;
  }
  if (argc == 3 && cmd == (server ? "--add-user" : "--add-login")) {
    if (!ReadPassword(&password)) return Done(false, "no password given");
    return Done(server ? plat::AddPipeUser(argv[2], password, &err)
                       : plat::AddPipeCredential(argv[2], password, &err),
                err);
  }
  if (server && argc == 3 && cmd == "--remove-user") return Done(plat::RemovePipeUser(argv[2], &err), err);
  if (server && argc == 2 && cmd == "--fingerprint") {
    std::string fp = plat::PipeServerFingerprint(&err);
    if (!fp.empty()) std::printf("%s\n", fp.c_str());
    return Done(!fp.empty(), err);
  }
  if (!server && argc == 4 && cmd == "--trust")
    return Done(plat::TrustPipeServer(argv[2], argv[3], &err), err);
  std::fprintf(stderr, server ? kServerUsage : kClientUsage, plat::PipeConfigDir().c_str());
  return 2;
}

}  // namespace gateway
