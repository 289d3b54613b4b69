#include "chanmgr/journal.h"

#include <time.h>

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "chanmgr/table.h"
#include "platform/codepage.h"
#include "platform/process.h"

namespace chanmgr {
namespace {

// Fixed-size line building without allocation or locale, usable in a signal handler.
struct Line {
  char buf[1024];
  size_t n = 0;
  void Add(const char* s) {
    while (s && *s && n < sizeof(buf) - 2) {
      char c = *s++;
      buf[n++] = (c == '\n' || c == '\r') ? ' ' : c;
    }
  }
  void AddNumber(long v, int width) {
    char digits[24];
    int k = 0;
    bool neg = v < 0;
    unsigned long u = neg ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
      digits[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    while (k < width) digits[k++] = '0';
    if (neg) digits[k++] = '-';
    while (k && n < sizeof(buf) - 2) buf[n++] = digits[--k];
  }
};

// Civil date from days since 1970 (H. Hinnant's algorithm).
void CivilFromDays(long z, long* y, int* m, int* d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

std::atomic<long> g_utcOffset{0};

void AddTime(Line& line, bool mayCallLibc) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (mayCallLibc) {
    tm local;
    if (localtime_r(&ts.tv_sec, &local)) g_utcOffset = local.tm_gmtoff;
  }
  long secs = static_cast<long>(ts.tv_sec) + g_utcOffset.load();
  long days = secs / 86400, rest = secs % 86400;
  long y;
  int m, d;
  CivilFromDays(days, &y, &m, &d);
  line.AddNumber(y, 4);
  line.Add("-");
  line.AddNumber(m, 2);
  line.Add("-");
  line.AddNumber(d, 2);
  line.Add(" ");
  line.AddNumber(rest / 3600, 2);
  line.Add(":");
  line.AddNumber(rest / 60 % 60, 2);
  line.Add(":");
  line.AddNumber(rest % 60, 2);
  line.Add(".");
  line.AddNumber(ts.tv_nsec / 1000000, 3);
}

void Emit(const char* kind, const char* text, bool echo, bool mayCallLibc) {
  Line line;
  if (mayCallLibc) Current();  // attaches; a signal handler only uses what is attached
  AddTime(line, mayCallLibc);
  line.Add(" ");
  Table* t = CurrentIfAttached();
  int id = t ? MyModuleIfAttached() : -1;
  char name[40] = "-";
  if (id >= 0) {
    std::memcpy(name, t->header->modules[id].name, sizeof(name));
    name[sizeof(name) - 1] = 0;
  } else if (mayCallLibc) {
    std::strncpy(name, plat::ModuleBaseName().c_str(), sizeof(name) - 1);
  }
  line.Add(name);
  line.Add("[");
  if (id >= 0) {
    line.AddNumber(id, 0);
  } else {
    line.Add("-");
  }
  line.Add("] ");
  line.Add(kind);
  line.Add(": ");
  line.Add(text);
  line.buf[line.n++] = '\n';
  const char* path = t ? t->header->settings.journal : "";
  if (*path) plat::AppendToFileRaw(path, line.buf, line.n);
  if (echo || !*path) {
    // The terminal's encoding; the file keeps cp1252 as every text of the instance.
    char utf8[3 * sizeof(line.buf)];
    size_t n = plat::Cp1252ToUtf8(std::string_view(line.buf, line.n), utf8, sizeof utf8);
    plat::WriteToStderrRaw(utf8, n);
  }
}

}  // namespace

void JournalLine(const char* kind, const char* text, bool echo) { Emit(kind, text, echo, true); }

}  // namespace chanmgr

using chanmgr::JournalLine;

void SetErrMess(const char* text) { JournalLine("start failure", text, true); }

void SetError(const char* text, bool fatal) { JournalLine(fatal ? "fatal" : "error", text, true); }

void AddJournal(int level, const char* text, bool echo) {
  static const char* const kinds[] = {"info", "warning", "debug"};
  JournalLine(level >= 0 && level <= 2 ? kinds[level] : "note", text, echo);
}

void SetExceptionError(const ExceptionRecord* record) {
  // From a signal handler: nothing here may lock or allocate.
  chanmgr::Line line;
  line.Add("signal ");
  line.AddNumber(record ? record->signal : 0, 0);
  if (record && record->address) {
    line.Add(" at 0x");
    char hex[17];
    int k = 0;
    for (uintptr_t a = record->address; a && k < 16; a >>= 4) hex[k++] = "0123456789abcdef"[a & 15];
    while (k) {
      char c[2] = {hex[--k], 0};
      line.Add(c);
    }
  }
  if (record && record->backtrace) {
    line.Add(" ");
    line.Add(record->backtrace);
  }
  line.buf[line.n] = 0;
  chanmgr::Emit("exception", line.buf, true, false);
}
