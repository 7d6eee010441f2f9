#include "firebase/heartbeat/date_provider.h"

#include <chrono>
#include <cstdio>

namespace firebase {
namespace heartbeat {

DateProvider::~DateProvider() = default;

std::string FormatDate(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(
      text, sizeof(text), "%04d-%02u-%02u", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string DateProviderImpl::GetDate() const {
  // The civil calendar of std::chrono is UTC and needs no OS-specific
  // gmtime variant.
  return FormatDate(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

}  // namespace heartbeat
}  // namespace firebase
