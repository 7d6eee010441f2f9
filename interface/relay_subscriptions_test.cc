#include "interface/relay_subscriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay {
namespace {

// Each driver once a channel, in the order they came; a channel goes with
// its last subscriber, and is reported then so that the relay unbinds it.
TEST(RelaySubscriptionsTest, OncePerDriverAndChannelUntilTheLastLeaves) {
  Subscriptions table;
  const std::string large(60 << 10, 'c');
  bool first = false;
  EXPECT_TRUE(table.Add(1, "events", &first));
  EXPECT_TRUE(first);
  EXPECT_FALSE(table.Add(1, "events", &first));
  EXPECT_FALSE(first);
  EXPECT_TRUE(table.Add(2, "events", &first));
  EXPECT_FALSE(first);
  EXPECT_TRUE(table.Add(2, large, &first));
  EXPECT_TRUE(first);
  EXPECT_TRUE(table.Add(1, large, &first));
  EXPECT_EQ(table.Of("events"), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(table.Of(large), (std::vector<uint64_t>{2, 1}));
  EXPECT_TRUE(table.Of("other").empty());
  EXPECT_EQ(table.channel_count(), 2u);

  std::vector<std::string> emptied;
  table.RemoveAll(1, &emptied);
  EXPECT_TRUE(emptied.empty());
  EXPECT_EQ(table.Of("events"), (std::vector<uint64_t>{2}));
  table.RemoveAll(1, &emptied);  // nothing left of it
  EXPECT_TRUE(emptied.empty());
  table.RemoveAll(2, &emptied);
  EXPECT_EQ(emptied, (std::vector<std::string>{"events", large}));
  EXPECT_EQ(table.channel_count(), 0u);

  // Taken up afresh.
  EXPECT_TRUE(table.Add(3, "events", &first));
  EXPECT_TRUE(first);
}

}  // namespace
}  // namespace relay
