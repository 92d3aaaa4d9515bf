// The runner's IOCtl trace: each request since the last `show ioctl`, with
// the device, the status word and the packets as the call left them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/machine/scenario.h"

namespace {

std::string play(const std::string& scenario) {
  stelo::ScenarioPlayer player;
  std::istringstream in(scenario);
  std::ostringstream out;
  player.play(in, out);
  return out.str();
}

TEST(ShowIoctl, EachRequestSinceTheLastShowOnce) {
  std::string out = play(
      "machine board=vanta\n"
      "boot \\STELO\\BOOT\\VANTA.SYS /N=2\n"
      "open VANTA 2$\n"
      "show ioctl\n"
      "ioctl 1 0x8C 0x6A data=FFFFFFFF\n"
      "ioctl 1 0x8C 0x63\n"
      "show ioctl\n"
      "show ioctl\n"
      "show ioctl again\n");
  const std::string shown =
      "\"VANTA 2$\" cat=0x8C fn=0x6A status=0x0100 param= data=02000000\n"
      "\"VANTA 2$\" cat=0x8C fn=0x63 status=0x8104 param= data=\n";
  size_t at = out.find(shown);
  ASSERT_NE(at, std::string::npos) << out;
  // The data packet holds the input the driver answered (2). The second
  // show finds nothing new; a wrong word is a usage error.
  EXPECT_EQ(out.substr(at + shown.size()),
            "error 9: usage: show "
            "ports|bus|console|vp|decoder|mci|ioctl|controls|boxes|help|shell|beeps\n");
}

}  // namespace
