#include "chanmgr/testing/variables.h"

#include <cmath>

#include "chanmgr/chanmgr.h"

namespace chanmgr_testing {

float Value(const std::string& name, int* state) {
  float v = -1;
  int r = GetV(SearchV(name.c_str()), &v, 0);
  if (state) *state = r;
  return v;
}

bool Shows(const std::string& name, float value, int state, float tolerance) {
  int s = 0;
  float v = Value(name, &s);
  return s == state && std::fabs(v - value) <= tolerance;
}

std::string Text(const std::string& name, int* state) {
  char text[200] = {};  // a text holds at most 179 characters
  int r = GetV(SearchV(name.c_str()), text, sizeof text);
  if (state) *state = r;
  return text;
}

}  // namespace chanmgr_testing
