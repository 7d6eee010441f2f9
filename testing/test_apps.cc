/*
 * Fills in the three required options with placeholder values.
 */
#include "testing/test_apps.h"

namespace firebase {
namespace test {

AppOptions RequiredAppOptions() {
  AppOptions options;
  options.set_api_key("key");
  options.set_app_id("app");
  options.set_project_id("project");
  return options;
}

}  // namespace test
}  // namespace firebase
