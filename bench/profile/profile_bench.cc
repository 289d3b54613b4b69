// Profile reads as the supervisor makes them at start-up: every key of a full static
// settings file (96 common names, 128 equipment sections of 98 keys), then a few writes.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/profile.h"

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  char dir[] = "/tmp/qrbench.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string path = std::string(dir) + "/Raredurodav_Setup.ini";
  std::string text = "[General]\r\nModeDyn=0\r\n[VarCommon]\r\n";
  for (int v = 1; v <= 96; ++v) text += "var" + std::to_string(v) + "=Common_" + std::to_string(v) + "\r\n";
  for (int e = 1; e <= 128; ++e) {
    text += "[Equip" + std::to_string(e) + "]\r\npc=CHAMBER" + std::to_string(e) + "\r\nprefix=C" +
            std::to_string(e) + "\r\n";
    for (int v = 1; v <= 96; ++v) text += "var" + std::to_string(v) + "=Var_" + std::to_string(v) + "\r\n";
  }
  plat::WriteFileAtomic(path, text);

  auto readAll = [&] {
    auto start = std::chrono::steady_clock::now();
    int reads = 0;
    for (int v = 1; v <= 96; ++v, ++reads)
      plat::GetProfileString(path, "VarCommon", "var" + std::to_string(v), "");
    for (int e = 1; e <= 128; ++e) {
      std::string section = "Equip" + std::to_string(e);
      plat::GetProfileString(path, section, "pc", "");
      plat::GetProfileString(path, section, "prefix", "");
      reads += 2;
      for (int v = 1; v <= 96; ++v, ++reads)
        plat::GetProfileString(path, section, "var" + std::to_string(v), "");
    }
    double ms = Ms(start);
    std::printf("profile: %zu-byte file, %d reads in %.1f ms (%.2f us/read)", text.size(), reads, ms,
                1000.0 * ms / reads);
  };
  readAll();
  std::printf(", just written (bytes compared on each read)\n");
  sleep(3);
  readAll();
  std::printf(", settled\n");

  auto start = std::chrono::steady_clock::now();
  constexpr int kWrites = 20;
  for (int i = 0; i < kWrites; ++i)
    plat::WriteProfileString(path, "General", "ModeDyn", std::to_string(i % 2));
  double writeMs = Ms(start);

  std::printf("profile: %d writes (synced, renamed) in %.1f ms (%.2f ms/write)\n", kWrites, writeMs,
              writeMs / kWrites);
  std::filesystem::remove_all(dir);
  return 0;
}
