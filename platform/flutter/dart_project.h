#ifndef PLATFORM_FLUTTER_DART_PROJECT_H_
#define PLATFORM_FLUTTER_DART_PROJECT_H_

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace flutter {

// The project an engine runs: a folder holding the assets
// ("flutter_assets"), the ICU data ("icudtl.dat") and the compiled
// interface code ("app.so"), the entry point's name (empty: the default
// one) and the arguments handed to it.
//
// Thread-safety: a value; not synchronised.
class DartProject {
 public:
  // `path` is the project folder, relative paths to the current folder.
  explicit DartProject(const std::filesystem::path& path)
      : assets_path_(path / "flutter_assets"),
        icu_data_path_(path / "icudtl.dat"),
        aot_library_path_(path / "app.so") {}

  void set_dart_entrypoint(const std::string& entrypoint) {
    dart_entrypoint_ = entrypoint;
  }
  const std::string& dart_entrypoint() const { return dart_entrypoint_; }

  // UTF-8 arguments for the entry point.
  void set_dart_entrypoint_arguments(std::vector<std::string> arguments) {
    dart_entrypoint_arguments_ = std::move(arguments);
  }
  const std::vector<std::string>& dart_entrypoint_arguments() const {
    return dart_entrypoint_arguments_;
  }

  const std::filesystem::path& assets_path() const { return assets_path_; }
  const std::filesystem::path& icu_data_path() const { return icu_data_path_; }
  const std::filesystem::path& aot_library_path() const {
    return aot_library_path_;
  }

 private:
  std::filesystem::path assets_path_;
  std::filesystem::path icu_data_path_;
  std::filesystem::path aot_library_path_;
  std::string dart_entrypoint_;
  std::vector<std::string> dart_entrypoint_arguments_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_DART_PROJECT_H_
