#ifndef TESTING_CALENDAR_DAY_H_
#define TESTING_CALENDAR_DAY_H_

#include <string>

namespace firebase {
namespace test {

// The date `n` days after 2024-01-01 as "YYYY-MM-DD": a calendar for tests
// that move through days.
std::string CalendarDay(int n);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_CALENDAR_DAY_H_
