// The pipe handle: message and byte read modes over the framed stream.
#include <algorithm>

#include "platform/posix/pipe_internal.h"

namespace plat {

struct Pipe::Impl {
  std::unique_ptr<pipeimpl::Stream> stream;
  ReadMode mode = ReadMode::Message;
  uint64_t left = 0;       // bytes of the current message not read yet
  bool inMessage = false;  // a message header has been read and its bytes not all taken
  int instance = 0;
};

Pipe::Pipe() = default;
Pipe::~Pipe() { Close(); }
Pipe::Pipe(Pipe&&) noexcept = default;
Pipe& Pipe::operator=(Pipe&& o) noexcept {
  if (this != &o) {
    Close();
    impl_ = std::move(o.impl_);
    error_ = o.error_;
  }
  return *this;
}
Pipe::Pipe(std::unique_ptr<Impl> impl) : impl_(std::move(impl)), error_(PipeError::None) {}

Pipe Pipe::Failed(PipeError e) {
  Pipe p;
  p.error_ = e;
  return p;
}

bool Pipe::Valid() const { return impl_ != nullptr; }
int Pipe::Instance() const { return impl_ ? impl_->instance : -1; }
PipeError Pipe::LastError() const { return error_; }

bool Pipe::SetReadMode(ReadMode mode) {
  if (!impl_) return error_ = PipeError::InvalidFunction, false;
  impl_->mode = mode;
  return true;
}

// A broken stream stays broken: the handle keeps failing until it is closed.
static PipeError StreamFailure(pipeimpl::Stream& s) {
  return s.socket().timedOut() ? PipeError::Timeout : PipeError::BrokenPipe;
}

bool Pipe::Read(void* buf, size_t size, size_t* got) {
  *got = 0;
  if (!impl_) return error_ = PipeError::InvalidFunction, false;
  Impl& p = *impl_;
  while (!p.inMessage) {
    uint8_t head[4];
    if (!pipeimpl::RecvExact(*p.stream, head, 4)) return error_ = StreamFailure(*p.stream), false;
    p.left = uint64_t(head[0]) | uint64_t(head[1]) << 8 | uint64_t(head[2]) << 16 | uint64_t(head[3]) << 24;
    p.inMessage = true;
    // A byte-mode read gives data, not message boundaries: it skips empty messages.
    if (p.left == 0 && p.mode == ReadMode::Message) {
      p.inMessage = false;
      return true;
    }
    if (p.left == 0) p.inMessage = false;
  }
  uint8_t* out = static_cast<uint8_t*>(buf);
  size_t want = size_t(std::min<uint64_t>(size, p.left));
  if (p.mode == ReadMode::Byte && want > 0) {
    long k = p.stream->Recv(out, want);
    if (k <= 0) return error_ = StreamFailure(*p.stream), false;
    want = size_t(k);
  } else if (!pipeimpl::RecvExact(*p.stream, out, want)) {
    return error_ = StreamFailure(*p.stream), false;
  }
  *got = want;
  p.left -= want;
  if (p.left == 0) p.inMessage = false;
  if (p.mode == ReadMode::Message && p.left > 0) return error_ = PipeError::MoreData, false;
  return true;
}

bool Pipe::Write(const void* data, size_t size) {
  PipeMessage m{data, size};
  return WriteMessages(&m, 1);
}

bool Pipe::WriteMessages(const PipeMessage* messages, size_t count) {
  if (!impl_) return error_ = PipeError::InvalidFunction, false;
  if (!pipeimpl::SendFrames(*impl_->stream, messages, count))
    return error_ = StreamFailure(*impl_->stream), false;
  return true;
}

bool Pipe::Transact(const void* request, size_t requestSize, void* reply, size_t replySize, size_t* got) {
  *got = 0;
  if (!impl_ || impl_->mode != ReadMode::Message || impl_->inMessage)
    return error_ = PipeError::InvalidFunction, false;
  return Write(request, requestSize) && Read(reply, replySize, got);
}

void Pipe::Close() {
  if (!impl_) return;
  impl_->stream->Shutdown();
  impl_.reset();
}

std::string PipeErrorText(PipeError e, bool french) {
  struct Text {
    PipeError e;
    const char* en;
    const char* fr;
  };
  static const Text kTexts[] = {
      {PipeError::None, "The operation completed successfully.", "L'op\xe9ration a r\xe9ussi."},
      {PipeError::InvalidFunction, "Incorrect function.", "Fonction incorrecte."},
      {PipeError::FileNotFound, "The system cannot find the file specified.",
       "Le fichier sp\xe9"
       "cifi\xe9 est introuvable."},
      {PipeError::AccessDenied, "Access is denied.", "Acc\xe8s refus\xe9."},
      {PipeError::BadNetPath, "The network path was not found.",
       "Le chemin r\xe9seau n'a pas \xe9t\xe9 trouv\xe9."},
      {PipeError::BrokenPipe, "The pipe has been ended.", "Le canal de communication a \xe9t\xe9 ferm\xe9."},
      {PipeError::Timeout, "The semaphore timeout period has expired.",
       "Le d\xe9lai de temporisation de s\xe9maphore a expir\xe9."},
      {PipeError::InvalidName, "The filename, directory name, or volume label syntax is incorrect.",
       "La syntaxe du nom de fichier, de r\xe9pertoire ou de volume est incorrecte."},
      {PipeError::PipeBusy, "All pipe instances are busy.",
       "Toutes les instances de canaux de communication sont occup\xe9"
       "es."},
      {PipeError::MoreData, "More data is available.",
       "Des donn\xe9"
       "es suppl\xe9mentaires sont disponibles."},
      {PipeError::LogonFailure, "The user name or password is incorrect.",
       "Le nom d'utilisateur ou le mot de passe est incorrect."},
      {PipeError::TrustFailure, "The server's certificate is not the one trusted for this computer.",
       "Le certificat du serveur n'est pas celui approuv\xe9 pour cet ordinateur."},
      {PipeError::ProtocolError, "The remote procedure call failed.",
       "L'appel de proc\xe9"
       "dure distante a \xe9"
       "chou\xe9."},
      {PipeError::AddressInUse, "Only one usage of each socket address is normally permitted.",
       "Une seule utilisation de chaque adresse de socket est habituellement autoris\xe9"
       "e."},
  };
  for (const Text& t : kTexts)
    if (t.e == e) return french ? t.fr : t.en;
  return french ? "Erreur inconnue." : "Unknown error.";
}

namespace pipeimpl {

Pipe MakePipe(std::unique_ptr<Stream> s, int instance) {
  auto impl = std::make_unique<Pipe::Impl>();
  impl->stream = std::move(s);
  impl->instance = instance;
  return Pipe(std::move(impl));
}

}  // namespace pipeimpl
}  // namespace plat
