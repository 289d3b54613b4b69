// Variables of the private table that the web tests make and read back.
#pragma once
#include "chanmgr/chanmgr.h"

namespace webgate_tests {

inline int Numeric(const char* name, float value) {
  int i = CreateV(name, kTypeNumeric, false);
  SetV(i, &value, true, 0, 0);
  return i;
}

inline int Text(const char* name, const char* text) {
  int i = CreateV(name, kTypeText, false);
  SetV(i, text, true, 0, 0);
  return i;
}

inline float Value(const char* name) {
  float v = -1;
  GetV(SearchV(name), &v, 0);
  return v;
}

}  // namespace webgate_tests
