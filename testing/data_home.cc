/*
 * Sets the platform's data-folder variable (LOCALAPPDATA on Windows, XDG_DATA_HOME elsewhere) to a
 * "data" subfolder of a temporary folder, and keeps the old value to write back on destruction.
 */
#include "testing/data_home.h"

#include <cstdlib>

namespace firebase {
namespace test {

namespace {

#if defined(_WIN32)
constexpr char kVariable[] = "LOCALAPPDATA";
void SetVariable(const std::string& value) {
  _putenv_s(kVariable, value.c_str());
}
#else
constexpr char kVariable[] = "XDG_DATA_HOME";
void SetVariable(const std::string& value) {
  // The final 1 overwrites a value that is already set.
  setenv(kVariable, value.c_str(), 1);
}
#endif

}  // namespace

DataHome::DataHome() {
  const char* previous = std::getenv(kVariable);
  // test_main sets it for every test program.
  previous_ = previous != nullptr ? previous : "";
  Set(dir_.Join("data"));
}

DataHome::~DataHome() { SetVariable(previous_); }

void DataHome::Set(const std::string& path) {
  path_ = path;
  SetVariable(path_);
}

}  // namespace test
}  // namespace firebase
