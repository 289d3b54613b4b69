#include "platform/comm_dcb.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

// A block with every field away from its default, so that a case shows which fields the text
// changes and which it leaves alone.
Dcb Busy() {
  Dcb d;
  d.baudRate = 1234;
  d.byteSize = 6;
  d.parity = Parity::Space;
  d.stopBits = StopBits::Two;
  d.outxCtsFlow = d.outxDsrFlow = d.dsrSensitivity = d.outX = d.inX = true;
  d.rtsControl = RtsControl::Toggle;
  d.dtrControl = DtrControl::Handshake;
  d.abortOnError = true;
  return d;
}

// What the short form does beside its fields: no flow control, DTR and RTS on.
Dcb Line(uint32_t baud, Parity p, uint8_t size, StopBits stop) {
  Dcb d = Busy();
  d.baudRate = baud;
  d.parity = p;
  d.byteSize = size;
  d.stopBits = stop;
  d.outxCtsFlow = d.outxDsrFlow = d.outX = d.inX = false;
  d.dtrControl = DtrControl::Enable;
  d.rtsControl = RtsControl::Enable;
  return d;
}

struct Case {
  const char* text;
  bool ok;
  Dcb expect;  // the block after the call, from Busy()
};

void Check(const Case& c) {
  SCOPED_TRACE(std::string("\"") + c.text + "\"");
  Dcb d = Busy();
  ASSERT_EQ(BuildCommDCB(c.text, &d), c.ok);
  EXPECT_EQ(d, c.ok ? c.expect : Busy());
}

TEST(BuildCommDCB, ShortFormFieldsAbbreviatedRatesAndBlanks) {
  auto xon = [](Dcb d) {
    d.outX = d.inX = true;
    return d;
  };
  auto handshake = [](Dcb d) {
    d.outxCtsFlow = d.outxDsrFlow = true;
    d.dtrControl = DtrControl::Handshake;
    d.rtsControl = RtsControl::Handshake;
    return d;
  };
  const Case cases[] = {
      {"48,E,7,1", true, Line(4800, Parity::Even, 7, StopBits::One)},
      {"9600,n,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"11,n,8,1", true, Line(110, Parity::None, 8, StopBits::One)},
      {"15,o,8,2", true, Line(150, Parity::Odd, 8, StopBits::Two)},
      {"30 ,E, 5,1.5", true, Line(300, Parity::Even, 5, StopBits::OneHalf)},
      {"60, m, 6, 2 ", true, Line(600, Parity::Mark, 6, StopBits::Two)},
      {"12 , o , 7 , 1", true, Line(1200, Parity::Odd, 7, StopBits::One)},
      {"24,s,8,1.5", true, Line(2400, Parity::Space, 8, StopBits::OneHalf)},  // refused at open
      {"19,N,8,1", true, Line(19200, Parity::None, 8, StopBits::One)},
      {"96,N,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"57600,S,6,2", true, Line(57600, Parity::Space, 6, StopBits::Two)},
      {"14400,N,8,1", true, Line(14400, Parity::None, 8, StopBits::One)},
      // Any 32-bit rate parses; the port's set-up refuses what it cannot run at.
      {"0,M,7,1", true, Line(0, Parity::Mark, 7, StopBits::One)},
      {"4000000000,O,7,1.5", true, Line(4000000000u, Parity::Odd, 7, StopBits::OneHalf)},
      {"4294967295,N,8,1", true, Line(4294967295u, Parity::None, 8, StopBits::One)},
      {"4294967296,N,8,1", false, {}},
      {"96", true, Line(9600, Parity::Space, 6, StopBits::Two)},  // the other fields stay
      {"96,,7", true, Line(9600, Parity::Space, 7, StopBits::Two)},
      {"96,NO,8,1", false, {}},
      {"96,X,8,1", false, {}},
      {"96,N,4,1", false, {}},
      {"96,N,9,1", false, {}},
      {"96,N,8,0", false, {}},
      {"96,N,8,3", false, {}},
      {"96,N,8,1.501", false, {}},
      {"abc,N,8,1", false, {}},
      {"-96,N,8,1", false, {}},
      {",N,8,1", false, {}},
      {"96,N,8,1 to=on", false, {}},
      {"96,N,8,1,x,7", false, {}},
  };
  for (const auto& c : cases) Check(c);

  // The retry field: x software flow control, p hardware handshake, e b r n none.
  const Case retries[] = {
      {"96,N,8,1,x", true, xon(Line(9600, Parity::None, 8, StopBits::One))},
      {"96,N,8,1 , x ", true, xon(Line(9600, Parity::None, 8, StopBits::One))},
      {"19, e, 7, 1, X", true, xon(Line(19200, Parity::Even, 7, StopBits::One))},
      {"48,n,8,1,p", true, handshake(Line(4800, Parity::None, 8, StopBits::One))},
      {"0,M,7,1,P", true, handshake(Line(0, Parity::Mark, 7, StopBits::One))},
      {"96,N,8,1,e", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"96,N,8,1,b", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"96,N,8,1,r", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"96,N,8,1,N", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"96,N,8,1,", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"96,N,8,1,K", false, {}},
      {"96,N,8,1,z", false, {}},
      {"96,N,8,1,xx", false, {}},
  };
  for (const auto& c : retries) Check(c);
}

TEST(BuildCommDCB, LongFormChangesOnlyTheNamedFields) {
  auto with = [](auto edit) {
    Dcb d = Busy();
    edit(d);
    return d;
  };
  const Case cases[] = {
      {"baud=9600 parity=e data=5 stop=1 xon=on odsr=off octs=off dtr=on rts=on idsr=on", true,
       with([](Dcb& d) {
         d.baudRate = 9600, d.parity = Parity::Even, d.byteSize = 5, d.stopBits = StopBits::One;
         d.outX = d.inX = true, d.outxDsrFlow = d.outxCtsFlow = false, d.dsrSensitivity = true;
         d.dtrControl = DtrControl::Enable, d.rtsControl = RtsControl::Enable;
       })},
      {"baud=0 parity=M data=6 stop=1.5 xon=off odsr=on octs=ON dtr=off rts=off idsr=OFF", true,
       with([](Dcb& d) {
         d.baudRate = 0, d.parity = Parity::Mark, d.byteSize = 6, d.stopBits = StopBits::OneHalf;
         d.outX = d.inX = false, d.outxDsrFlow = d.outxCtsFlow = true, d.dsrSensitivity = false;
         d.dtrControl = DtrControl::Disable, d.rtsControl = RtsControl::Disable;
       })},
      {"BAUD=4000000000 parity=n data=7 stop=2 to=off", true, with([](Dcb& d) {
         d.baudRate = 4000000000u, d.parity = Parity::None, d.byteSize = 7, d.stopBits = StopBits::Two;
       })},
      {"Baud=115200 Parity=O Data=8 To=On", true,
       with([](Dcb& d) { d.baudRate = 115200, d.parity = Parity::Odd, d.byteSize = 8; })},
      {"PaRiTy=s           Data=7          DTR=on", true,
       with([](Dcb& d) { d.parity = Parity::Space, d.byteSize = 7, d.dtrControl = DtrControl::Enable; })},
      {"baud=96", true, with([](Dcb& d) { d.baudRate = 9600; })},
      {"dtr=hs rts=hs", true,
       with([](Dcb& d) { d.dtrControl = DtrControl::Handshake, d.rtsControl = RtsControl::Handshake; })},
      {"rts=tg dtr=off", true,
       with([](Dcb& d) { d.rtsControl = RtsControl::Toggle, d.dtrControl = DtrControl::Disable; })},
      {"stop=1.5 ", true, with([](Dcb& d) { d.stopBits = StopBits::OneHalf; })},
      {"to=on", true, Busy()},
      {"data=4", false, {}},
      {"data=9", false, {}},
      {"parity=no", false, {}},
      {"stop=0", false, {}},
      {"stop=1.501", false, {}},
      {"stop=3", false, {}},
      {"to=foobar", false, {}},
      {"baud= 9600", false, {}},
      {"baud =9600", false, {}},
      {"baud=", false, {}},
      {"=9600", false, {}},
      {"baud=9600,data=8", false, {}},
      {"baud=9600 parity", false, {}},
      {"baud=9600 colour=red", false, {}},
      {"baud=4294967296", false, {}},
      {"rts=maybe", false, {}},
      {"dtr=tg", false, {}},
      {"xon=hs", false, {}},
      {"octs=1", false, {}},
      {"idsr=", false, {}},
  };
  for (const auto& c : cases) Check(c);
}

TEST(BuildCommDCB, DeviceNameBeforeTheDefinition) {
  const Dcb fast = [] {
    Dcb d = Busy();
    d.baudRate = 38400, d.byteSize = 8;
    return d;
  }();
  const Dcb oneHalf = [] {
    Dcb d = Busy();
    d.stopBits = StopBits::OneHalf;
    return d;
  }();
  const Dcb xonOnly = [] {
    Dcb d = Busy();
    d.outX = d.inX = true, d.outxDsrFlow = false;
    return d;
  }();
  const Case cases[] = {
      {"COM3:baud=38400 data=8", true, fast},
      {"com3:baud=38400 data=8", true, fast},
      {"COM3  :to=on stop=1.5", true, oneHalf},
      {"COM3 : xon=on odsr=off", true, xonOnly},
      {"COM3:               baud=38400     data=8", true, fast},
      {"COM2 :9600,N,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"COM2:9600,N,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"COM4:  11,E,7,2", true, Line(110, Parity::Even, 7, StopBits::Two)},
      {"COM4  :19,M,5,1", true, Line(19200, Parity::Mark, 5, StopBits::One)},
      {"COM4  :    57600,S,6,2,x", true,
       [] {
         Dcb d = Line(57600, Parity::Space, 6, StopBits::Two);
         d.outX = d.inX = true;
         return d;
       }()},
      {"COM12:96,N,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"COM2 96,N,8,1", true, Line(9600, Parity::None, 8, StopBits::One)},
      {"COM0:9600,N,8,1", false, {}},
      {"COM0:baud=115200", false, {}},
      {"COM00:96,N,8,1", false, {}},
      {"COM3:", false, {}},
      {"COM3", false, {}},
      {"COM3 ", false, {}},
      {"COM3::96,N,8,1", false, {}},
      {"COMA:96,N,8,1", false, {}},
      {" baud=9600", false, {}},
      {" 96,N,8,1", false, {}},
      {" COM3:96,N,8,1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) Check(c);
}

}  // namespace
}  // namespace plat
