#include "testing/fetch_browser_fds.h"

namespace firebase {
namespace test {

// Windows has no list of a process's inheritable handles to ask; the
// launch itself passes none (CreateProcessW with bInheritHandles FALSE).
std::string OpenDescriptorList() { return std::string(); }

}  // namespace test
}  // namespace firebase
