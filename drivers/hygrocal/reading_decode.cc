#include "drivers/hygrocal/reading_decode.h"

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"

namespace hygrocal {

bool DecodeReading(std::string_view text, Reading* out) {
  size_t rh = text.find("RH");
  size_t tp = text.find("TP");
  if (rh == std::string_view::npos || tp == std::string_view::npos) return false;
  double humidity = plat::ReadLeadingDecimal(text.substr(rh + 2));
  float temperature = static_cast<float>(plat::ReadLeadingDecimal(text.substr(tp + 2)));
  if (!std::isfinite(temperature)) return false;
  out->humidity = static_cast<float>(std::clamp(humidity, 0.0, 100.0));
  out->temperature = temperature;
  return true;
}

}  // namespace hygrocal
