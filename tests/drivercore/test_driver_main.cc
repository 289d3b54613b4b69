// A small driver on the skeleton for the end-to-end tests. Its behaviour comes from the
// environment, so that its parameter string stays the skeleton's business:
//   TESTDRV_LOG    file that gets one line per hook call
//   TESTDRV_FLAGS  words separated by commas: nowatchdog, keep (module flag value 2: no
//                  self-release test), readfail (Temper_V reads -1), refuse=N (the first N
//                  parameter offers are refused), openfail, longname (a channel name the
//                  variable manager refuses), crash (a change to 666 crashes the driver)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chanmgr/chanmgr.h"
#include "drivercore/skeleton.h"

namespace {

bool Flag(const char* word) {
  const char* f = std::getenv("TESTDRV_FLAGS");
  if (!f) return false;
  std::string flags = std::string(",") + f + ",";
  return flags.find(std::string(",") + word + ",") != std::string::npos ||
         flags.find(std::string(",") + word + "=") != std::string::npos;
}

int FlagValue(const char* word) {
  const char* f = std::getenv("TESTDRV_FLAGS");
  const char* at = f ? std::strstr(f, (std::string(word) + "=").c_str()) : nullptr;
  return at ? std::atoi(at + std::strlen(word) + 1) : 0;
}

void Log(const std::string& line) {
  const char* path = std::getenv("TESTDRV_LOG");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string l = line + "\n";
  (void)!write(fd, l.data(), l.size());
  close(fd);
}

drv::DriverSettings InitialSettings() {
  drv::DriverSettings s;
  s.channelCount = 5;
  s.moduleFlags = Flag("keep") ? 3 : 1;
  s.channelsStartValid = true;
  return s;
}

class TestDriver : public drv::Driver {
 public:
  TestDriver() : Driver(InitialSettings()) {}

  drv::ChannelDef GetChannelDef(int i) override {
    switch (i) {
      case 0:
        return {Flag("longname") ? "Temper_V_with_a_far_too_long_name" : "Temper_V", false, 2, 0};
      case 1:
        return {"Humid_V", false, 2, 0};
      case 2:
        return {"Consigne_V", true, 2, 0};
      case 3:
        return {"", false, 2, 0};
      default:
        return {"Texte_V", false, 3, 0};
    }
  }

  bool OpenDevice(std::string* parameter) override {
    Log("open [" + *parameter + "] session " + std::to_string(SessionIndex()) + " debug " +
        std::to_string(DebugMode()));
    if (Flag("openfail")) {
      SetErrMess("Aucun port s\xE9rie disponible");
      return false;
    }
    if (Flag("nowatchdog")) Settings().watchdogEnabled = false;
    return true;
  }

  void CloseDevice() override { Log("close"); }
  void PollDevice() override { Log("poll " + std::to_string(++cycles_)); }

  int32_t ReadChannel(int channel, char* value) override {
    Log("read " + std::to_string(channel));
    if (channel == 4) {
      snprintf(value, drv::kValueBufferSize, "cycle %d", cycles_);
      return 1;
    }
    float v = static_cast<float>(cycles_) + (channel == 1 ? 0.5f : 0.0f);
    std::memcpy(value, &v, sizeof v);
    if (channel == 0 && Flag("readfail")) return -1;
    return channel == 2 ? 0 : 1;
  }

  bool ApplyChannelParams(int channel, const char* params) override {
    bool take = ++offers_ > FlagValue("refuse");
    Log("params " + std::to_string(channel) + " [" + params + "] " + (take ? "taken" : "refused"));
    return take;
  }

  void OnChannelMessage(int channel, const uint32_t* value, int variable) override {
    float f;
    std::memcpy(&f, value, sizeof f);
    Log("message " + std::to_string(channel) + " " + std::to_string(variable) + " " + std::to_string(f));
    if (f == 666.0f && Flag("crash")) {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
  }

  void ShowDriverWindow() override { Log("show"); }

 private:
  int cycles_ = 0;
  int offers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static TestDriver driver;
  return drv::DriverMain(driver, argc, argv);
}
