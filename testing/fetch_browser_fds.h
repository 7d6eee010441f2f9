#ifndef TESTING_FETCH_BROWSER_FDS_H_
#define TESTING_FETCH_BROWSER_FDS_H_

#include <string>

namespace firebase {
namespace test {

// The descriptors open in this process, ascending, each followed by a
// newline ("0\n1\n2\n" for a program that got its standard streams
// alone). Empty where the system offers no such list (Windows).
// Opens nothing itself. Thread-safety: reentrant.
std::string OpenDescriptorList();

}  // namespace test
}  // namespace firebase

#endif  // TESTING_FETCH_BROWSER_FDS_H_
