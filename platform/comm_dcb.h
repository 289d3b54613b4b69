// The device-control block of a serial port and the parser of its definition texts, as the
// programs write them after "COMn:" in their port settings (the forms BuildCommDCB accepts):
//   short form  "96,N,8,1"  "9600,e,7,1"  "19,N,8,1,x"   baud, parity, data bits, stop bits, retry
//   long form   "baud=9600 parity=N data=8 stop=1"  plus to= xon= odsr= octs= dtr= rts= idsr=
// A leading device name ("COM2:", "COM2 :", "COM2 ") is skipped; port 0 makes the text invalid,
// and so does a blank at the very start. In the short form the baud rate may be its first two
// digits: 11 110, 15 150, 30 300, 60 600, 12 1200, 24 2400, 48 4800, 96 9600, 19 19200; any other
// number is the rate itself. Any 32-bit rate (0 too) and 1.5 stop bits with any size parse: as on
// Windows, what the line cannot run at is refused when the port is configured (SetCommState).
#pragma once
#include <cstdint>
#include <string>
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
  bool outxCtsFlow = false;     // octs=on, or the short form's retry "p"
  bool outxDsrFlow = false;     // odsr=on
  bool dsrSensitivity = false;  // idsr=on
  bool outX = false;            // xon=on, or retry "x"
  bool inX = false;
  RtsControl rtsControl = RtsControl::Enable;
  DtrControl dtrControl = DtrControl::Enable;
  // After a line error every read and write fails until the error is cleared.
  bool abortOnError = false;

  bool operator==(const Dcb&) const = default;
};

// Applies the definition to *dcb. The long form changes only the fields it names. The short form
// also sets the flow control: none (DTR and RTS on) unless its retry field asks for software
// ("x") or hardware ("p": CTS and DSR output flow, DTR and RTS handshake) flow control; the
// retry letters e, b, r and n ask for none. false when the text is not a valid definition; *dcb
// is then left as it was.
bool BuildCommDCB(std::string_view def, Dcb* dcb);

// Why a line cannot run with this block whatever its device (a rate of 0, a character size
// outside 5 to 8, 1.5 stop bits with more than 5 data bits, 2 with 5, as SetCommState refuses
// them on Windows); empty when it can.
std::string LineSettingsProblem(const Dcb& dcb);

}  // namespace plat
