#include "webgate/metrics_text.h"

#include <cmath>

#include "platform/codepage.h"

namespace webgate {
namespace {

bool Exported(const VariableReading& v) {
  return (v.type == 1 || v.type == 2) && (v.result == 1 || v.result == 2);
}

std::string Labels(const VariableReading& v, const std::string& pc) {
  MirrorName split = SplitMirrorName(v.name);
  std::string out = "{name=\"" + PrometheusLabelValue(split.name) + "\"";
  if (!split.equipment.empty()) out += ",equipment=\"" + PrometheusLabelValue(split.equipment) + "\"";
  return out + ",pc=\"" + pc + "\"}";
}

}  // namespace

std::string PrometheusLabelValue(std::string_view cp1252) {
  std::string out;
  for (char c : plat::Cp1252ToUtf8(cp1252)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PrometheusNumber(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return ShortestNumber(value);
}

std::string MetricsText(const std::vector<VariableReading>& vars, std::string_view computerName) {
  const std::string pc = PrometheusLabelValue(computerName);
  std::string values =
      "# HELP quorrel_value Value of an on/off or numeric variable of the Quorrel table.\n"
      "# TYPE quorrel_value gauge\n";
  std::string errors =
      "# HELP quorrel_error 1 while the variable is in error (state 2), else 0.\n"
      "# TYPE quorrel_error gauge\n";
  for (const VariableReading& v : vars) {
    if (!Exported(v)) continue;
    std::string labels = Labels(v, pc);
    values += "quorrel_value" + labels + " " + PrometheusNumber(v.number) + "\n";
    errors += "quorrel_error" + labels + (v.result == 2 ? " 1\n" : " 0\n");
  }
  return values + errors;
}

}  // namespace webgate
