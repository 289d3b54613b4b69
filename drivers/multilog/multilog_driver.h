// Multilog: an eight-channel temperature logger on a COM port, published as "Multilog_T1" to
// "Multilog_T8". A thread of its own reads one channel per signal of the fast tick (event 100);
// the cycle publishes the latest eight values. After a communication failure the values stay in
// error until "Marche_Arret" changes to a non-zero value, which re-opens the port.
//
// Parameter: the line settings ("96,N,8,1"; nothing: 4800 baud, no parity, 8 data bits, 1 stop
// bit), tried on COM1 to COM4; the logger is the one that answers its model query. The module
// variable then shows the port text in use ("COM2:48,N,8,1").
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/multilog/com_line.h"
#include "drivers/multilog/logger.h"
#include "platform/named_event.h"

namespace multilog {

class Multilog : public drv::Driver {
 public:
  Multilog();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  int32_t ReadChannel(int channel, char* value) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  bool OpenFastTick();
  int ListenToRun();
  void LoggerThread();

  ComLine line_;
  Logger logger_;
  plat::NamedEvent fastTick_;
  // Held by each step of the logger thread, so that a quit closes the port between two steps.
  std::mutex portLock_;
};

}  // namespace multilog
