#include "firebase/heartbeat/date_provider.h"

#include <chrono>
#include <cstdio>

namespace firebase {
namespace heartbeat {

DateProvider::~DateProvider() = default;

std::string DateProviderImpl::GetDate() const {
  // The civil calendar of std::chrono is UTC and needs no OS-specific
  // gmtime variant.
  const std::chrono::year_month_day today{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  char text[16];
  std::snprintf(
      text, sizeof(text), "%04d-%02u-%02u", static_cast<int>(today.year()),
      static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  return text;
}

}  // namespace heartbeat
}  // namespace firebase
