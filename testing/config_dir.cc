/*
 * Points AppOptions' config file prefix at a temporary folder while the object lives, saving the
 * old prefix first and restoring it in the destructor.
 */
#include "testing/config_dir.h"

#include <cstdlib>
#include <fstream>

#include "firebase/app/app_options.h"

namespace firebase {
namespace test {

ConfigDir::ConfigDir() : previous_prefix_(AppOptions::ConfigFilePrefix()) {
  AppOptions::SetConfigFilePrefix(dir_.path() + "/");
}

ConfigDir::~ConfigDir() { AppOptions::SetConfigFilePrefix(previous_prefix_); }

std::string ConfigDir::Write(const std::string& name,
                             const std::string& contents) {
  std::string path = dir_.Join(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Aborting makes a failed write stop the test at once, rather than leave it reading no file.
  if (!file) std::abort();  // the temporary folder is not writable
  return path;
}

}  // namespace test
}  // namespace firebase
