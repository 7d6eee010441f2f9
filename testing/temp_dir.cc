/*
 * Creates a uniquely named folder under the system's temporary folder and removes it with
 * everything in it on destruction.
 */
#include "testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

namespace firebase {
namespace test {

TempDir::TempDir() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path candidate =
        base / ("marrowstanza-" + std::to_string(random()));
    std::error_code error;
    // create_directory returns false when the name already exists, so a collision tries another
    // random name, up to 1000 times.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  std::abort();  // The temporary folder is not writable: nothing can run.
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload keeps failures quiet, so the destructor never throws.
  std::filesystem::remove_all(path_, error);
}

std::string TempDir::Join(const std::string& name) const {
  // Joins with '/' on every system.
  return path_ + "/" + name;
}

}  // namespace test
}  // namespace firebase
