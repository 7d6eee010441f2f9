#include "firebase/heartbeat/date_provider.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace firebase {
namespace heartbeat {
namespace {

std::string UtcDateFromLibc() {
  std::time_t now = std::time(nullptr);
  // std::gmtime is not reentrant, but only this thread calls it.
  char text[16];
  std::strftime(text, sizeof(text), "%Y-%m-%d", std::gmtime(&now));
  return text;
}

TEST(DateProviderTest, GivesTodaysUtcDateFromSeveralThreads) {
  DateProviderImpl provider;
  std::vector<std::string> dates(4);
  std::string before, after;
  // Repeated if midnight passes between the readings.
  do {
    before = UtcDateFromLibc();
    std::vector<std::thread> threads;
    for (std::string& date : dates) {
      threads.emplace_back([&provider, &date] { date = provider.GetDate(); });
    }
    for (std::thread& thread : threads) thread.join();
    after = UtcDateFromLibc();
  } while (before != after);
  for (const std::string& date : dates) EXPECT_EQ(date, before);
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
