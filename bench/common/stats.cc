#include "bench/common/stats.h"

namespace bench {

size_t PercentileIndex(size_t n, double p) {
  if (n == 0) return 0;
  // p * n is exact enough that a whole product (0.99 * 100) is not floored below itself.
  return std::min(n - 1, size_t(std::max(0.0, p) * double(n)));
}

}  // namespace bench
