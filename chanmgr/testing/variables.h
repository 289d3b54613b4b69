// Reading the table's variables by name in tests, for checks and wait conditions.
#pragma once
#include <string>

namespace chanmgr_testing {

// A numeric variable's value (-1 when GetV gives none) and GetV's result in *state (1 valid,
// 2 in error, 0 no such variable).
float Value(const std::string& name, int* state = nullptr);
// Whether it reads value (within tolerance) with GetV result state.
bool Shows(const std::string& name, float value, int state, float tolerance = 0);
// A text variable's text ("" when GetV gives none), GetV's result in *state.
std::string Text(const std::string& name, int* state = nullptr);

}  // namespace chanmgr_testing
