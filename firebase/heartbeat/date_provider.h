#ifndef FIREBASE_HEARTBEAT_DATE_PROVIDER_H_
#define FIREBASE_HEARTBEAT_DATE_PROVIDER_H_

#include <chrono>
#include <string>

namespace firebase {
namespace heartbeat {

// Today's date as "YYYY-MM-DD", so that dates compare correctly as plain
// strings. Abstract so that tests can choose the day.
//
// Thread-safety: implementations must allow concurrent calls.
class DateProvider {
 public:
  virtual ~DateProvider();
  virtual std::string GetDate() const = 0;
};

// `day` as "YYYY-MM-DD".
std::string FormatDate(std::chrono::sys_days day);

// The current date in UTC.
class DateProviderImpl : public DateProvider {
 public:
  std::string GetDate() const override;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_HEARTBEAT_DATE_PROVIDER_H_
