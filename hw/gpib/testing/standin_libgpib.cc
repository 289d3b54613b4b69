// A stand-in for linux-gpib's user library with the calls the drivers use, so that the loading,
// the symbol look-up and the calls through the loaded library are tested where libgpib is not
// installed. One board, "GPIB0" (descriptor 3, primary address 9); every call is appended to
// the file $STANDIN_GPIB_LOG as a line "name arguments"; ibrd gives "stand-in\r\n" with END.
// Built once whole and once without ThreadIbcntl (a library that is not usable).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

thread_local int tSta = 0, tErr = 0;
thread_local long tCnt = 0;
int pad = 9;

void Log(const std::string& line) {
  const char* path = std::getenv("STANDIN_GPIB_LOG");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string l = line + "\n";
  (void)!write(fd, l.data(), l.size());
  close(fd);
}

std::string Args(std::initializer_list<long> v) {
  std::string s;
  for (long x : v) s += " " + std::to_string(x);
  return s;
}

int Status(int sta, int err = 0, long cnt = 0) {
  tSta = sta, tErr = err, tCnt = cnt;
  return sta;
}

constexpr int kCmpl = 0x100, kErr = 0x8000, kEnd = 0x2000, kLacs = 0x4;

int Board(int ud) { return ud == 3 ? kCmpl : Status(kErr, 0); }

}  // namespace

extern "C" {

int ibfind(const char* name) {
  Log(std::string("ibfind ") + name);
  if (std::strcmp(name, "GPIB0") != 0) return Status(kErr, 0), -1;
  Status(kCmpl);
  return 3;
}
int ibrsc(int ud, int v) { return Log("ibrsc" + Args({ud, v})), Status(Board(ud)); }
int ibask(int ud, int option, int* value) {
  Log("ibask" + Args({ud, option}));
  if (option == 1 && ud == 3) *value = pad;
  return Status(Board(ud));
}
int ibonl(int ud, int v) { return Log("ibonl" + Args({ud, v})), Status(Board(ud)); }
int ibconfig(int ud, int option, int value) {
  Log("ibconfig" + Args({ud, option, value}));
  if (option == 1 && ud == 3) pad = value;
  return Status(Board(ud));
}
int ibwait(int ud, int mask) { return Log("ibwait" + Args({ud, mask})), Status(Board(ud) | (ud == 3 ? kLacs : 0)); }
int ibeos(int ud, int v) { return Log("ibeos" + Args({ud, v})), Status(Board(ud)); }
int ibrd(int ud, void* buffer, long count) {
  Log("ibrd" + Args({ud, count}));
  if (ud != 3) return Status(kErr);
  const char text[] = "stand-in\r\n";
  long n = std::min<long>(count, sizeof text - 1);
  std::memcpy(buffer, text, static_cast<size_t>(n));
  return Status(kCmpl | kEnd | kLacs, 0, n);
}
int ibwrt(int ud, const void* data, long count) {
  Log("ibwrt" + Args({ud}) + " " + std::string(static_cast<const char*>(data), static_cast<size_t>(count)));
  return Status(Board(ud), 0, count);
}
int ThreadIbsta() { return tSta; }
int ThreadIberr() { return tErr; }
#ifndef STANDIN_UNUSABLE
long ThreadIbcntl() { return tCnt; }
#endif
}
