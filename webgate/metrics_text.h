// The table's numbers in the Prometheus text format (version 0.0.4), which OpenMetrics scrapers
// read too: the gauge quorrel_value for every on/off and numeric variable, and quorrel_error,
// 1 while the variable is in error (state 2), else 0. Labels: name (without the prefix of a
// mirror), equipment (the mirror's prefix, only for mirrors) and pc (this PC's computer name),
// as UTF-8 escaped as the format asks. Texts are not exported: they are not numbers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "webgate/variable_reading.h"

namespace webgate {

// A label value: the cp1252 text in UTF-8 with '\', '"' and line feeds escaped.
std::string PrometheusLabelValue(std::string_view cp1252);

// A sample value: the shortest float text, or NaN, +Inf, -Inf.
std::string PrometheusNumber(float value);

// Variables of other types and unread ones (result other than 1 or 2) are left out.
std::string MetricsText(const std::vector<VariableReading>& vars, std::string_view computerName);

}  // namespace webgate
