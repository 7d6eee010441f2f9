#ifndef TESTING_TEMP_DIR_H_
#define TESTING_TEMP_DIR_H_

#include <string>

namespace firebase {
namespace test {

// A fresh folder under the system's temporary folder, removed with all it
// holds on destruction. Thread-safety: none needed (one owner).
class TempDir {
 public:
  TempDir();
  ~TempDir();

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string Join(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_TEMP_DIR_H_
