#include <fcntl.h>
#include <sys/resource.h>

#include "testing/fetch_browser_fds.h"

namespace firebase {
namespace test {

std::string OpenDescriptorList() {
  // Asked one by one: listing /proc/self/fd would open a descriptor.
  rlimit limit{};
  int highest = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
      limit.rlim_cur != RLIM_INFINITY) {
    highest = static_cast<int>(limit.rlim_cur < 65536 ? limit.rlim_cur : 65536);
  }
  std::string list;
  for (int fd = 0; fd < highest; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) list += std::to_string(fd) + "\n";
  }
  return list;
}

}  // namespace test
}  // namespace firebase
