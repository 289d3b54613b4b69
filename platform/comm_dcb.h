// The device-control block of a serial port and the parser of its definition texts, as the
// programs write them after "COMn:" in their port settings (the forms BuildCommDCB accepts):
//   short form  "96,N,8,1"  "9600,e,7,1"  "19,N,8,1,x"   baud, parity, data bits, stop bits, retry
//   long form   "baud=9600 parity=N data=8 stop=1"  plus to= xon= odsr= octs= dtr= rts= idsr=
// An optional leading device name ("COM2:", "COM2 ") is skipped, as BuildCommDCB ignores it.
// In the short form the baud rate may be its first two digits: 11 110, 15 150, 30 300, 60 600,
// 12 1200, 24 2400, 48 4800, 96 9600, 19 19200; any other number is the rate itself.
#pragma once
#include <cstdint>
#include <string_view>

namespace plat {

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : uint8_t { One, OneHalf, Two };
enum class RtsControl : uint8_t { Disable, Enable, Handshake, Toggle };
enum class DtrControl : uint8_t { Disable, Enable, Handshake };

struct Dcb {
  uint32_t baudRate = 9600;
  uint8_t byteSize = 8;
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool outxCtsFlow = false;  // octs=on, or the short form's retry "p"
  bool outxDsrFlow = false;  // odsr=on
  bool dsrSensitivity = false;  // idsr=on
  bool outX = false;  // xon=on, or retry "x"
  bool inX = false;
  RtsControl rtsControl = RtsControl::Enable;
  DtrControl dtrControl = DtrControl::Enable;
  // After a line error every read and write fails until the error is cleared.
  bool abortOnError = false;

  bool operator==(const Dcb&) const = default;
};

// Applies the definition to *dcb. As BuildCommDCB does, software and hardware output flow control
// (outX, inX, outxCtsFlow, outxDsrFlow) start disabled unless the text turns them on; the other
// fields change only where the text names them. false when the text is not a valid definition;
// *dcb is then left as it was.
bool BuildCommDCB(std::string_view def, Dcb* dcb);

}  // namespace plat
