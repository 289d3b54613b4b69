#include "hw/portio/raw_ports.h"

#include <gtest/gtest.h>

#include <string>

namespace portio {
namespace {

// Only ever tried where the request cannot succeed: a test never touches the machine's ports.
TEST(RawPorts, WithoutCapSysRawioARequestIsRefusedWithTheSystemsReason) {
  if (MayReachPorts()) GTEST_SKIP() << "this process may reach the machine's ports: not tried";
  std::string why;
  EXPECT_FALSE(RawRequest(0x300, 4, &why));
#if defined(__x86_64__) || defined(__i386__)
  // EPERM on a kernel with port I/O; a sandbox may have no ioperm at all (ENOSYS)
  if (why.rfind("Operation not permitted", 0) == 0)
    EXPECT_EQ(why, "Operation not permitted (port I/O needs CAP_SYS_RAWIO)");
  else
    EXPECT_FALSE(why.empty());
#else
  EXPECT_NE(why.find("x86 only"), std::string::npos) << why;
#endif
}

}  // namespace
}  // namespace portio
