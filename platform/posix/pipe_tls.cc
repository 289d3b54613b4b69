// TLS 1.3 for remote pipes (OpenSSL): the stream, the server's own certificate, and the client's
// pins of server certificates.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdio>
#include <mutex>

#include "platform/posix/pipe_internal.h"

namespace plat::pipeimpl {
namespace {

constexpr char kExporterLabel[] = "EXPORTER-quorrel-pipe-logon";

// A BIO over our Socket, so that TLS reads and writes keep the socket's time limits and
// never raise SIGPIPE.
int BioWrite(BIO* b, const char* buf, int n) {
  BIO_clear_retry_flags(b);
  long k = static_cast<Socket*>(BIO_get_data(b))->Send(buf, size_t(n));
  return k > 0 ? int(k) : -1;
}
int BioRead(BIO* b, char* buf, int n) {
  BIO_clear_retry_flags(b);
  long k = static_cast<Socket*>(BIO_get_data(b))->Recv(buf, size_t(n));
  return k >= 0 ? int(k) : -1;
}
long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }
int BioCreate(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

BIO_METHOD* SocketBioMethod() {
  static BIO_METHOD* m = [] {
    BIO_METHOD* bm = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qr-pipe-socket");
    BIO_meth_set_write(bm, BioWrite);
    BIO_meth_set_read(bm, BioRead);
    BIO_meth_set_ctrl(bm, BioCtrl);
    BIO_meth_set_create(bm, BioCreate);
    return bm;
  }();
  return m;
}

class TlsStream : public Stream {
 public:
  TlsStream(std::unique_ptr<Socket> s, SSL* ssl) : s_(std::move(s)), ssl_(ssl) {}
  ~TlsStream() override { SSL_free(ssl_); }
  long Recv(void* buf, size_t n) override {
    int r = SSL_read(ssl_, buf, int(n > INT_MAX ? INT_MAX : n));
    if (r > 0) return r;
    return SSL_get_error(ssl_, r) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  bool SendAll(const void* buf, size_t n) override {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
      int chunk = int(n > (1u << 30) ? (1u << 30) : n);
      if (SSL_write(ssl_, p, chunk) != chunk) return false;
      p += chunk;
      n -= size_t(chunk);
    }
    return true;
  }
  void Shutdown() override {
    // One close_notify, then the socket goes: nobody waits for the peer's answer.
    s_->SetIoTimeout(200);
    SSL_shutdown(ssl_);
    s_->ShutdownBoth();
  }
  Socket& socket() override { return *s_; }
  SSL* ssl() { return ssl_; }

 private:
  std::unique_ptr<Socket> s_;
  SSL* ssl_;
};

SSL_CTX* NewContext(bool server) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(ctx, 0);
  // One read takes whatever has arrived (a record's header and body, several records) instead
  // of a read for each header and another for its body.
  SSL_CTX_set_read_ahead(ctx, 1);
  // Server certificates are self-made: trust is the pinned fingerprint, checked after the
  // handshake and before anything of the log-on is sent.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  return ctx;
}

std::string Fingerprint(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (!X509_digest(cert, EVP_sha256(), md, &len)) return "";
  return "sha256:" + Hex(md, len);
}

// Makes the key and a self-signed certificate named after the computer.
bool MakeServerCertificate(const Settings& s, std::string* err) {
  // OpenSSL's EVP_EC_gen macro casts its curve name's const away.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
  EVP_PKEY* key = EVP_EC_gen("P-256");
#pragma GCC diagnostic pop
  X509* x = X509_new();
  bool ok = key && x;
  if (ok) {
    uint64_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    X509_set_version(x, 2);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(x), serial >> 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 20L * 365 * 24 * 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    std::string cn = s.ownComputer.empty() ? "quorrel" : s.ownComputer;
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    ok = X509_sign(x, key, EVP_sha256()) > 0;
  }
  std::string keyPem, certPem;
  auto toPem = [](auto write) {
    BIO* mem = BIO_new(BIO_s_mem());
    write(mem);
    char* data = nullptr;
    long n = BIO_get_mem_data(mem, &data);
    std::string out(data, size_t(n));
    BIO_free(mem);
    return out;
  };
  if (ok) {
    keyPem = toPem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    certPem = toPem([&](BIO* b) { PEM_write_bio_X509(b, x); });
  }
  X509_free(x);
  EVP_PKEY_free(key);
  if (!ok) {
    *err = "cannot make the server certificate";
    return false;
  }
  return WriteFileAtomic(s.File("pipe_server.key"), keyPem, 0600, err) &&
         WriteFileAtomic(s.File("pipe_server.crt"), certPem, 0644, err);
}

std::mutex gCertMutex;

bool EnsureServerCertificate(const Settings& s, std::string* err) {
  std::lock_guard<std::mutex> lock(gCertMutex);
  FILE* f = std::fopen(s.File("pipe_server.crt").c_str(), "r");
  FILE* k = std::fopen(s.File("pipe_server.key").c_str(), "r");
  bool have = f && k;
  if (f) std::fclose(f);
  if (k) std::fclose(k);
  return have || MakeServerCertificate(s, err);
}

}  // namespace

std::unique_ptr<Stream> MakeTlsStream(std::unique_ptr<Socket> s, SSL_CTX* ctx, bool server,
                                      const std::string& serverName) {
  SSL* ssl = SSL_new(ctx);
  BIO* bio = ssl ? BIO_new(SocketBioMethod()) : nullptr;
  if (!bio) {
    SSL_free(ssl);
    return nullptr;
  }
  BIO_set_data(bio, s.get());
  SSL_set_bio(ssl, bio, bio);
  if (!server && !serverName.empty()) SSL_set_tlsext_host_name(ssl, serverName.c_str());
  int r = server ? SSL_accept(ssl) : SSL_connect(ssl);
  ERR_clear_error();
  if (r != 1) {
    SSL_free(ssl);
    return nullptr;
  }
  return std::make_unique<TlsStream>(std::move(s), ssl);
}

std::string PeerFingerprint(Stream& st) {
  auto* t = dynamic_cast<TlsStream*>(&st);
  X509* cert = t ? SSL_get1_peer_certificate(t->ssl()) : nullptr;
  if (!cert) return "";
  std::string fp = Fingerprint(cert);
  X509_free(cert);
  return fp;
}

Bytes SessionBinding(Stream& st) {
  auto* t = dynamic_cast<TlsStream*>(&st);
  Bytes out(32);
  if (!t || SSL_export_keying_material(t->ssl(), out.data(), out.size(), kExporterLabel,
                                       sizeof kExporterLabel - 1, nullptr, 0, 0) != 1)
    return {};
  return out;
}

SSL_CTX* ServerContext(const Settings& s, std::string* err) {
  if (!EnsureServerCertificate(s, err)) return nullptr;
  SSL_CTX* ctx = NewContext(true);
  if (!ctx || SSL_CTX_use_certificate_file(ctx, s.File("pipe_server.crt").c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, s.File("pipe_server.key").c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx) != 1) {
    ERR_clear_error();
    SSL_CTX_free(ctx);
    *err = "cannot load the server certificate from " + s.dir;
    return nullptr;
  }
  return ctx;
}

SSL_CTX* ClientContext() { return NewContext(false); }
void FreeContext(SSL_CTX* ctx) { SSL_CTX_free(ctx); }

Bytes ServerSecret(const Settings& s) {
  std::string key;
  for (const std::string& line : ReadLines(s.File("pipe_server.key"), true)) key += line;
  Bytes out(32);
  unsigned len = 0;
  EVP_Digest(key.data(), key.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

// pipe_known_servers: one "COMPUTER sha256:..." a line.
std::mutex gPinMutex;

namespace {

// The fingerprint pinned for computer, "" when none is.
std::string PinnedFingerprint(const std::string& path, const std::string& computer, std::string* others) {
  for (const std::string& line : ReadLines(path)) {
    size_t sp = line.find(' ');
    if (sp != std::string::npos && EqualNoCase(line.substr(0, sp), computer)) return line.substr(sp + 1);
    if (others) *others += line + "\n";
  }
  return "";
}

}  // namespace

bool CheckPin(const Settings& s, const std::string& computer, const std::string& fp) {
  if (fp.empty()) return false;
  std::lock_guard<std::mutex> lock(gPinMutex);
  std::string pinned = PinnedFingerprint(s.File("pipe_known_servers"), computer, nullptr);
  return pinned.empty() ? s.trustOnFirstUse : pinned == fp;
}

void RememberPin(const Settings& s, const std::string& computer, const std::string& fp) {
  std::lock_guard<std::mutex> lock(gPinMutex);
  std::string path = s.File("pipe_known_servers"), all;
  if (fp.empty() || !PinnedFingerprint(path, computer, &all).empty()) return;
  WriteFileAtomic(path, all + computer + " " + fp + "\n", 0600, nullptr);
}

}  // namespace plat::pipeimpl

namespace plat {

bool TrustPipeServer(std::string_view computer, std::string_view fingerprint, std::string* err) {
  pipeimpl::Bytes raw;
  if (computer.empty() || computer.find(' ') != std::string_view::npos ||
      fingerprint.substr(0, 7) != "sha256:" || !pipeimpl::FromHex(fingerprint.substr(7), &raw) ||
      raw.size() != 32) {
    if (err) *err = "expected a computer name and a fingerprint sha256:<64 hex digits>";
    return false;
  }
  pipeimpl::Settings s = pipeimpl::LoadSettings();
  std::lock_guard<std::mutex> lock(pipeimpl::gPinMutex);
  std::string path = s.File("pipe_known_servers"), all;
  for (const std::string& line : pipeimpl::ReadLines(path))
    if (!pipeimpl::EqualNoCase(line.substr(0, line.find(' ')), computer)) all += line + "\n";
  all += std::string(computer) + " sha256:" + pipeimpl::Hex(raw.data(), raw.size()) + "\n";
  return pipeimpl::WriteFileAtomic(path, all, 0600, err);
}

std::string PipeServerFingerprint(std::string* err) {
  pipeimpl::Settings s = pipeimpl::LoadSettings();
  std::string e;
  if (!pipeimpl::EnsureServerCertificate(s, &e)) {
    if (err) *err = e;
    return "";
  }
  FILE* f = std::fopen(s.File("pipe_server.crt").c_str(), "r");
  X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
  if (f) std::fclose(f);
  std::string fp = cert ? pipeimpl::Fingerprint(cert) : "";
  X509_free(cert);
  if (fp.empty() && err) *err = "cannot read " + s.File("pipe_server.crt");
  return fp;
}

}  // namespace plat
