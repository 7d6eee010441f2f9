/*
 * Counts days from a fixed start date using std::chrono calendar types; for example, n = 31 gives
 * 2024-02-01.
 */
#include "testing/calendar_day.h"

#include <chrono>

#include "firebase/heartbeat/date_provider.h"

namespace firebase {
namespace test {

std::string CalendarDay(int n) {
  using namespace std::chrono;
  return heartbeat::FormatDate(sys_days{year{2024} / January / 1} + days{n});
}

}  // namespace test
}  // namespace firebase
