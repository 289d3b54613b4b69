// The GPIB board calls the drivers make, in the NI-488 style (ibfind, ibrd, ibwrt ... with the
// status word ibsta, the error code iberr and the count ibcnt), behind one interface with two
// backends:
// - the linux-gpib user library (libgpib.so.0), loaded at run time, so that programs build and
//   run where it is not installed: then every board is missing (ibfind gives -1, iberr EDVR);
// - a simulated bus reached over a Unix socket served by gpibsim, which plays the controller.
// QR_GPIB picks one for the process (see SystemLibrary()).
//
// The status of a call is kept per thread (as linux-gpib's ThreadIbsta does): a driver's polling
// thread and its dialog never see each other's ibsta.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace gpib {

// Status word bits.
constexpr int DCAS = 0x0001;
constexpr int DTAS = 0x0002;
constexpr int LACS = 0x0004;  // addressed as listener
constexpr int TACS = 0x0008;  // addressed as talker
constexpr int ATN = 0x0010;
constexpr int CIC = 0x0020;
constexpr int REM = 0x0040;
constexpr int LOK = 0x0080;
constexpr int CMPL = 0x0100;  // I/O complete
constexpr int RQS = 0x0800;
constexpr int SRQI = 0x1000;
constexpr int END = 0x2000;   // the read ended with EOI or the end-of-string byte
constexpr int TIMO = 0x4000;  // time-out
constexpr int ERR = 0x8000;   // the call failed; iberr tells why

// Error codes (iberr) when ERR is set.
constexpr int EDVR = 0;   // no such board, library missing, bad descriptor
constexpr int ECIC = 1;
constexpr int ENOL = 2;
constexpr int EADR = 3;
constexpr int EARG = 4;   // bad argument
constexpr int ESAC = 5;
constexpr int EABO = 6;   // I/O aborted (time-out)
constexpr int ENEB = 7;
constexpr int EOIP = 10;
constexpr int ECAP = 11;
constexpr int EFSO = 12;
constexpr int EBUS = 14;

// ibask options.
constexpr int IbaPAD = 0x1;
constexpr int IbaTMO = 0x3;
constexpr int IbaEOT = 0x4;
constexpr int IbaSC = 0xa;
constexpr int IbaEOSrd = 0xc;
constexpr int IbaEOSwrt = 0xd;
constexpr int IbaEOScmp = 0xe;
constexpr int IbaEOSchar = 0xf;
// ibconfig options.
constexpr int IbcPAD = 0x1;
constexpr int IbcTMO = 0x3;
constexpr int IbcEOT = 0x4;  // EOI with the last byte of every write
constexpr int IbcEOSrd = 0xc;
constexpr int IbcEOSwrt = 0xd;  // EOI with the end-of-string byte on writes
constexpr int IbcEOScmp = 0xe;
constexpr int IbcEOSchar = 0xf;

// ibeos word: the end-of-string byte in the low 8 bits, and these flags.
constexpr int REOS = 0x0400;  // reads stop at the byte
constexpr int XEOS = 0x0800;  // EOI goes with the byte on writes
constexpr int BIN = 0x1000;   // compare all 8 bits (else 7)

// Time-out codes 0 (none) to 17 (1000 s); the duration in microseconds, 0 for none, -1 for a
// code out of range.
long long TimeoutMicros(int code);

class Library {
 public:
  virtual ~Library() = default;
  // A board descriptor by name ("GPIB0"), negative on failure.
  virtual int ibfind(const char* name) = 0;
  virtual int ibrsc(int ud, int v) = 0;
  virtual int ibask(int ud, int option, int* value) = 0;
  // 1: online, every setting back to what it was at ibfind; 0: offline, the descriptor is freed.
  virtual int ibonl(int ud, int v) = 0;
  virtual int ibconfig(int ud, int option, int value) = 0;
  virtual int ibwait(int ud, int mask) = 0;
  virtual int ibeos(int ud, int v) = 0;
  virtual int ibrd(int ud, void* buffer, long count) = 0;
  virtual int ibwrt(int ud, const void* data, long count) = 0;
  // The status word, error code and count of the calling thread's last call.
  virtual int ibsta() = 0;
  virtual int iberr() = 0;
  virtual long ibcnt() = 0;
};

// What QR_GPIB says.
struct Setting {
  enum Kind { LinuxGpib, Simulated, None, Invalid } kind = LinuxGpib;
  std::string path;  // the library file (LinuxGpib) or the socket (Simulated)
};
// unset or empty: linux-gpib's "libgpib.so.0"; "lib:FILE": that library file instead;
// "sim:PATH": the simulated bus at socket PATH; "none": no board at all. Anything else is
// Invalid (no board, and one line on stderr says why).
Setting ParseSetting(std::string_view text);

// The library of a setting. Nothing is loaded or connected before the first ibfind; a library
// or a simulator that is not there makes ibfind fail with EDVR, and says why on stderr.
std::unique_ptr<Library> MakeLibrary(const Setting& setting);

// The process's library, from $QR_GPIB when first asked for.
Library& SystemLibrary();

}  // namespace gpib
