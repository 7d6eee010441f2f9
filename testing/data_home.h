#ifndef TESTING_DATA_HOME_H_
#define TESTING_DATA_HOME_H_

#include <string>

#include "testing/temp_dir.h"

namespace firebase {
namespace test {

// Points the local application data folder at a fresh throw-away folder
// while the object lives, so that each test starts without stored files;
// the previous place is restored on destruction.
//
// Thread-safety: none needed (one owner); the place is process-wide, and
// objects that read it (say, heartbeat storage) keep what they found.
class DataHome {
 public:
  DataHome();
  ~DataHome();

  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

  // The data folder (not created until something is stored there).
  const std::string& path() const { return path_; }
  // Points the data folder at `path` until destruction.
  void Set(const std::string& path);

 private:
  TempDir dir_;
  std::string path_;
  std::string previous_;
};

}  // namespace test
}  // namespace firebase

#endif  // TESTING_DATA_HOME_H_
