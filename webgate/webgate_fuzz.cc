// Template filling and query-string parsing on arbitrary bytes: the input is both a template and
// a REQUEST_URI.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "webgate/query_string.h"
#include "webgate/template_fill.h"
#include "webgate/testing/fake_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  webgate::FakeVariables vars({
      {.name = "T", .value = 21.456f},
      {.name = "Big", .value = 3.4e38f},
      {.name = "Neg", .value = -1e9f},
      {.name = "Nan", .value = NAN},
      {.name = "Txt", .type = 3, .text = "<a href=\"x\">&\xE9</a>"},
      {.name = "Marche_Arret", .value = 0},
      {.name = "Defaut", .type = 3, .text = ""},
  });
  std::string page = webgate::FillTemplate(input, vars);
  std::string asWritten(input);
  std::replace(asWritten.begin(), asWritten.end(), '\0', ' ');
  if (page.find("<a href") != std::string::npos && asWritten.find("<a href") == std::string::npos)
    std::abort();  // a text value reached the page as markup
  for (const webgate::QueryWrite& w : webgate::ParseQueryWrites(input)) {
    if (!std::isfinite(w.value)) std::abort();
  }
  return 0;
}
