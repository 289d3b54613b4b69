// The far end of a serial line for tests and simulators: a pseudo-terminal pair whose port side is
// reached through a link of a fixed path, so that a COM port mapped to the link (QR_COM<n>) finds
// the line again after the line was "unplugged" and "plugged back". The test reads and writes the
// far end, keeps silent, sends garbage and hangs up.
#pragma once
#include <termios.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace plat::testing {

class PtyLine {
 public:
  // Opens a pair and creates the link at linkPath (replacing a stale one).
  explicit PtyLine(std::string linkPath);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  bool Ok() const { return master_ >= 0; }
  const std::string& LinkPath() const { return link_; }

  // Points COMn of this process at the line, and the same as an environment entry for the
  // programs a test starts ("QR_COM3=/tmp/x/line").
  void MapCom(int n) const;
  std::string ComEnv(int n) const;

  bool Write(std::string_view bytes);
  // Bytes the port has sent that the far end has not read yet, without waiting.
  std::string ReadAvailable();
  // Collects bytes until the text received ends with `end` or timeoutMs passes.
  std::string ReadUntil(std::string_view end, uint32_t timeoutMs);
  // Collects bytes for exactly ms milliseconds.
  std::string ReadFor(uint32_t ms);
  // Deterministic noise, without CR or LF, so it never completes a line by chance.
  bool WriteGarbage(size_t count, uint32_t seed = 1);

  // The line settings the port side has set (speed, size, parity, stop bits).
  bool LineSettings(termios* t) const;
  // The output rate the line is set to, also one outside the classic table.
  bool LineSpeed(uint32_t* rate) const;

  // The device disappears: the far end closes and the link goes away (reads of the port side
  // fail with a hang-up). Restore brings a new line back under the same link.
  void Hangup();
  bool Restore();

 private:
  bool OpenPair();

  std::string link_;
  int master_ = -1;
  int keeper_ = -1;  // holds the port side open so the far end never reads EIO between opens
};

// A line in a temporary folder of its own, mapped to the given COM ports of this process, with
// every other port a test may name (COM1-COM4) mapped to nothing and the machine's port map out
// of the way, so that a test never opens the machine's own serial devices. Undone on destruction.
class MappedPtyLine : public PtyLine {
 public:
  explicit MappedPtyLine(std::initializer_list<int> ports);
  ~MappedPtyLine();

 private:
  static std::string NewLinkPath();

  std::vector<int> ports_;
};

}  // namespace plat::testing
