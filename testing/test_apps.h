#ifndef TESTING_TEST_APPS_H_
#define TESTING_TEST_APPS_H_

#include "firebase/app/app_options.h"

namespace firebase {
namespace test {

// Options with just the required members set ("key", "app", "project"):
// enough to create an app without any configuration file.
AppOptions RequiredAppOptions();

}  // namespace test
}  // namespace firebase

#endif  // TESTING_TEST_APPS_H_
