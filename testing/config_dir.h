#ifndef TESTING_CONFIG_DIR_H_
#define TESTING_CONFIG_DIR_H_

#include <string>

#include "testing/temp_dir.h"

namespace firebase {
namespace test {

// A throw-away folder where the configuration files are looked for while
// the object lives; the previous place is restored on destruction. Starts
// empty, so that apps find no configuration file unless a test writes one.
//
// Thread-safety: none needed (one owner); the place is process-wide.
class ConfigDir {
 public:
  ConfigDir();
  ~ConfigDir();

  ConfigDir(const ConfigDir&) = delete;
  ConfigDir& operator=(const ConfigDir&) = delete;

  // Writes `contents` to the file `name` in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& contents);
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string previous_prefix_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_CONFIG_DIR_H_
