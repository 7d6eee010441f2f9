#include "testing/calendar_day.h"

#include <chrono>
#include <cstdio>

namespace firebase {
namespace testing {

std::string CalendarDay(int n) {
  using namespace std::chrono;
  const year_month_day date{sys_days{year{2024} / January / 1} + days{n}};
  char text[32];
  std::snprintf(
      text, sizeof(text), "%04d-%02u-%02u", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace testing
}  // namespace firebase
