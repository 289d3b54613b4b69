// The log-on of remote pipes: a salted challenge-response (in the manner of SCRAM-SHA-256) bound
// to the TLS session, and the stores behind it.
//
// The client never holds the password: its store keeps the user key
// K = PBKDF2-SHA256(password, "quorrel-pipe:" + lower-case user, 100000). The server keeps, per
// user, a random salt, an iteration count and StoredKey = SHA256(HMAC(S, "Client Key")),
// ServerKey = HMAC(S, "Server Key") with S = PBKDF2-SHA256(K, salt, iterations). The client sends
// ClientKey xor HMAC(StoredKey, AuthMessage); the server answers HMAC(ServerKey, AuthMessage).
// AuthMessage holds both nonces and the TLS exporter value, so a proof is worth nothing on any
// other connection.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/posix/pipe_internal.h"

namespace plat::pipeimpl {
namespace {

constexpr char kHello[] = "QRLOGON1";
constexpr size_t kHelloLen = sizeof kHello - 1;
constexpr size_t kSalt = 16, kNonce = 24, kKey = 32;
constexpr uint32_t kUserKeyIterations = 100000;
constexpr uint32_t kServerIterations = 4096;
constexpr uint32_t kMaxIterations = 1000000;
constexpr size_t kMaxUser = 64;
constexpr size_t kMaxPipeName = 256;

std::mutex gStoreMutex;

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool ValidUser(std::string_view u) {
  if (u.empty() || u.size() > kMaxUser) return false;
  for (unsigned char c : u)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

Bytes Pbkdf2(const uint8_t* pass, size_t passLen, const uint8_t* salt, size_t saltLen, uint32_t iterations) {
  Bytes out(kKey);
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(pass), int(passLen), salt, int(saltLen), int(iterations),
                    EVP_sha256(), int(kKey), out.data());
  return out;
}

Bytes Hmac(const Bytes& key, const void* data, size_t n) {
  Bytes out(kKey);
  unsigned len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), static_cast<const uint8_t*>(data), n, out.data(), &len);
  return out;
}

Bytes Sha256(const Bytes& in) {
  Bytes out(kKey);
  unsigned len = 0;
  EVP_Digest(in.data(), in.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

Bytes UserKey(std::string_view user, std::string_view password) {
  std::string salt = "quorrel-pipe:" + LowerAscii(user);
  return Pbkdf2(reinterpret_cast<const uint8_t*>(password.data()), password.size(),
                reinterpret_cast<const uint8_t*>(salt.data()), salt.size(), kUserKeyIterations);
}

struct ServerKeys {
  Bytes salt;
  uint32_t iterations = kServerIterations;
  Bytes storedKey, serverKey;
  Bytes clientKey;  // known to the client only; never stored
};

ServerKeys DeriveServerKeys(const Bytes& userKey, Bytes salt, uint32_t iterations) {
  ServerKeys k;
  Bytes s = Pbkdf2(userKey.data(), userKey.size(), salt.data(), salt.size(), iterations);
  k.salt = std::move(salt);
  k.iterations = iterations;
  k.clientKey = Hmac(s, "Client Key", 10);
  k.storedKey = Sha256(k.clientKey);
  k.serverKey = Hmac(s, "Server Key", 10);
  return k;
}

void PutU32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Append(Bytes* b, const Bytes& more) { b->insert(b->end(), more.begin(), more.end()); }

Bytes AuthMessage(std::string_view user, const Bytes& challenge, const Bytes& cnonce, const Bytes& binding) {
  static const char kLabel[] = "quorrel-pipe-logon-v1";
  Bytes m(kLabel, kLabel + sizeof kLabel - 1);
  m.push_back(uint8_t(user.size()));
  m.insert(m.end(), user.begin(), user.end());
  Append(&m, challenge);
  Append(&m, cnonce);
  Append(&m, binding);
  return m;
}

Bytes Random(size_t n) {
  Bytes b(n);
  RAND_bytes(b.data(), int(n));
  return b;
}

// pipe_users: "user iterations salt storedkey serverkey" (hex), one a line.
bool FindUser(const Settings& s, std::string_view user, ServerKeys* out) {
  // The salted keys are as good as the server's identity: a store others may read is not ours.
  for (const std::string& line : ReadLines(s.File("pipe_users"), true)) {
    char name[kMaxUser + 1], salt[65], stored[65], server[65];
    unsigned iterations = 0;
    if (std::sscanf(line.c_str(), "%64s %u %64s %64s %64s", name, &iterations, salt, stored, server) != 5 ||
        LowerAscii(name) != LowerAscii(user))
      continue;
    out->iterations = iterations;
    return iterations > 0 && iterations <= kMaxIterations && FromHex(salt, &out->salt) &&
           FromHex(stored, &out->storedKey) && FromHex(server, &out->serverKey) &&
           out->storedKey.size() == kKey && out->serverKey.size() == kKey;
  }
  return false;
}

// Rewrites a store with the line of user replaced by line (in its place, else at the end), or
// removed when line is empty.
bool ReplaceUserLine(const std::string& path, std::string_view user, const std::string& line,
                     std::string* err) {
  std::lock_guard<std::mutex> lock(gStoreMutex);
  std::string all;
  bool placed = line.empty();
  for (const std::string& old : ReadLines(path, true)) {
    if (LowerAscii(old.substr(0, old.find(' '))) != LowerAscii(user)) {
      all += old + "\n";
    } else if (!placed) {
      all += line;
      placed = true;
    }
  }
  return WriteFileAtomic(path, placed ? all : all + line, 0600, err);
}

struct Credential {
  std::string user;
  Bytes key;
};

// pipe_credentials: "user key" (hex), one a line; refused when group or others may read it.
std::vector<Credential> LoadCredentials(const Settings& s) {
  std::vector<Credential> out;
  for (const std::string& line : ReadLines(s.File("pipe_credentials"), true)) {
    size_t sp = line.find(' ');
    Credential c;
    c.user = line.substr(0, sp);
    if (sp != std::string::npos && ValidUser(c.user) && FromHex(line.substr(sp + 1), &c.key) &&
        c.key.size() == kKey)
      out.push_back(std::move(c));
  }
  return out;
}

// One attempt of the client with one pair: hello, challenge, proof, greeting.
PipeError ClientAttempt(Stream& st, const std::string& pipeName, const Credential& c, const Bytes& binding,
                        Bytes* greeting) {
  Bytes hello(kHello, kHello + kHelloLen);
  hello.insert(hello.end(), pipeName.begin(), pipeName.end());
  hello.push_back(0);
  hello.insert(hello.end(), c.user.begin(), c.user.end());
  Bytes challenge;
  if (!SendFrame(st, hello.data(), hello.size()) || !RecvFrame(st, &challenge, kSalt + 4 + kNonce))
    return PipeError::BrokenPipe;
  if (challenge.size() == 1 && challenge[0] == kGreetNoPipe) return PipeError::FileNotFound;
  if (challenge.size() != kSalt + 4 + kNonce) return PipeError::ProtocolError;
  uint32_t iterations = GetU32(challenge.data() + kSalt);
  if (iterations == 0 || iterations > kMaxIterations) return PipeError::ProtocolError;
  ServerKeys k = DeriveServerKeys(c.key, Bytes(challenge.begin(), challenge.begin() + kSalt), iterations);
  Bytes cnonce = Random(kNonce);
  Bytes am = AuthMessage(c.user, challenge, cnonce, binding);
  Bytes sig = Hmac(k.storedKey, am.data(), am.size());
  Bytes reply = cnonce;
  for (size_t i = 0; i < kKey; ++i) reply.push_back(k.clientKey[i] ^ sig[i]);
  if (!SendFrame(st, reply.data(), reply.size()) || !RecvFrame(st, greeting, 2 + kKey))
    return PipeError::BrokenPipe;
  if (greeting->empty()) return PipeError::ProtocolError;
  if ((*greeting)[0] == kGreetDenied) return PipeError::LogonFailure;
  if ((*greeting)[0] == kGreetBusy) return PipeError::None;
  Bytes expected = Hmac(k.serverKey, am.data(), am.size());
  if ((*greeting)[0] != kGreetOk || greeting->size() != 2 + kKey ||
      CRYPTO_memcmp(greeting->data() + 2, expected.data(), kKey) != 0)
    return PipeError::TrustFailure;  // a server that does not know our key is not our server
  return PipeError::None;
}

}  // namespace

PipeError ClientLogon(const Settings& s, const std::string& pipeName, Stream& st, Bytes* greeting,
                      size_t firstPair, size_t* nextPair) {
  std::vector<Credential> creds = LoadCredentials(s);
  size_t i = firstPair, end = std::min(creds.size(), i + kLogonAttemptsPerConnection);
  *nextPair = SIZE_MAX;
  Bytes binding = SessionBinding(st);
  if (binding.empty()) return PipeError::ProtocolError;
  for (; i < end; ++i) {
    PipeError e = ClientAttempt(st, pipeName, creds[i], binding, greeting);
    if (e != PipeError::LogonFailure) return e;
  }
  if (end < creds.size()) *nextPair = end;
  return PipeError::LogonFailure;
}

bool ServerLogon(const Settings& s, const Bytes& secret, const std::string& pipeName, Stream& st,
                 Bytes* serverSignature) {
  Bytes binding = SessionBinding(st);
  if (binding.empty()) return false;
  for (int attempt = 0; attempt < kLogonAttemptsPerConnection; ++attempt) {
    Bytes hello, proof;
    if (!RecvFrame(st, &hello, kHelloLen + kMaxPipeName + 1 + kMaxUser) || hello.size() <= kHelloLen ||
        std::memcmp(hello.data(), kHello, kHelloLen) != 0)
      return false;
    auto nul = std::find(hello.begin() + kHelloLen, hello.end(), uint8_t(0));
    if (nul == hello.end()) return false;
    if (!EqualNoCase(std::string(hello.begin() + kHelloLen, nul), pipeName)) {
      uint8_t none = kGreetNoPipe;
      SendFrame(st, &none, 1);
      return false;
    }
    std::string user(nul + 1, hello.end());
    ServerKeys k;
    bool known = ValidUser(user) && FindUser(s, user, &k);
    if (!known) {
      // An unknown user gets a salt that looks like any other, and the same one each time.
      std::string lower = LowerAscii(user);
      Bytes fake = Hmac(secret, lower.data(), lower.size());
      k = ServerKeys{Bytes(fake.begin(), fake.begin() + kSalt), kServerIterations, {}, {}};
    }
    Bytes challenge = k.salt;
    PutU32(&challenge, k.iterations);
    Append(&challenge, Random(kNonce));
    if (!SendFrame(st, challenge.data(), challenge.size()) || !RecvFrame(st, &proof, kNonce + kKey) ||
        proof.size() != kNonce + kKey)
      return false;
    if (known) {
      Bytes am = AuthMessage(user, challenge, Bytes(proof.begin(), proof.begin() + kNonce), binding);
      Bytes sig = Hmac(k.storedKey, am.data(), am.size());
      Bytes clientKey(kKey);
      for (size_t i = 0; i < kKey; ++i) clientKey[i] = proof[kNonce + i] ^ sig[i];
      if (CRYPTO_memcmp(Sha256(clientKey).data(), k.storedKey.data(), kKey) == 0) {
        *serverSignature = Hmac(k.serverKey, am.data(), am.size());
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(s.failDelayMs));
    uint8_t denied = kGreetDenied;
    if (!SendFrame(st, &denied, 1)) return false;
  }
  return false;
}

}  // namespace plat::pipeimpl

namespace plat {

bool AddPipeUser(std::string_view user, std::string_view password, std::string* err) {
  using namespace pipeimpl;
  if (!ValidUser(user) || password.empty()) {
    if (err) *err = "a user name (no spaces, at most 64 characters) and a password are needed";
    return false;
  }
  Settings s = LoadSettings();
  ServerKeys k = DeriveServerKeys(UserKey(user, password), Random(kSalt), kServerIterations);
  std::string line = std::string(user) + " " + std::to_string(k.iterations) + " " +
                     Hex(k.salt.data(), kSalt) + " " + Hex(k.storedKey.data(), kKey) + " " +
                     Hex(k.serverKey.data(), kKey) + "\n";
  return ReplaceUserLine(s.File("pipe_users"), user, line, err);
}

bool RemovePipeUser(std::string_view user, std::string* err) {
  pipeimpl::Settings s = pipeimpl::LoadSettings();
  return pipeimpl::ReplaceUserLine(s.File("pipe_users"), user, "", err);
}

bool AddPipeCredential(std::string_view user, std::string_view password, std::string* err) {
  using namespace pipeimpl;
  if (!ValidUser(user) || password.empty()) {
    if (err) *err = "a user name (no spaces, at most 64 characters) and a password are needed";
    return false;
  }
  Settings s = LoadSettings();
  Bytes key = UserKey(user, password);
  return ReplaceUserLine(s.File("pipe_credentials"), user,
                         std::string(user) + " " + Hex(key.data(), kKey) + "\n", err);
}

}  // namespace plat
