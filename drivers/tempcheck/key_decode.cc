#include "drivers/tempcheck/key_decode.h"

#include <cmath>

#include "platform/number_text.h"

namespace tempcheck {

const std::array<ChannelKey, kChannels> kChannelKeys = {{
    {"Temper_V", "Tmoyen="}, {"Humid_V", "Hmoyen="}, {"HomogT", "HomogT="}, {"HomogH", "HomogH="},
    {"TRosee", "TRosee="},   {"cT1", "T1="},         {"cT2", "T2="},         {"cT3", "T3="},
    {"cT4", "T4="},          {"cT5", "T5="},         {"cT6", "T6="},         {"cT7", "T7="},
    {"cT8", "T8="},          {"cT9", "T9="},         {"cT10", "T10="},       {"cT11", "T11="},
    {"cT12", "T12="},        {"cT13", "T13="},       {"cT14", "T14="},       {"cT15", "T15="},
}};

namespace {

bool TrueZero(std::string_view text) {
  return text.find('0') != std::string_view::npos && text.find_first_not_of("0.") == std::string_view::npos;
}

}  // namespace

void DecodeKeys(std::string_view answer, std::span<float, kChannels> values) {
  for (int i = 0; i < kChannels; ++i) {
    size_t at = answer.find(kChannelKeys[i].key);
    if (at == std::string_view::npos) continue;
    std::string_view text = answer.substr(answer.find('=', at) + 1);
    float value = static_cast<float>(plat::ReadLeadingDecimal(text));
    if ((value != 0 && std::isfinite(value)) || TrueZero(text)) values[i] = value;
  }
}

}  // namespace tempcheck
