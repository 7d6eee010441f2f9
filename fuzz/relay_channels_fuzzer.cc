// Channel names from drivers, as the relay keeps them: subscriptions and
// departures of eight drivers in any order, with any names (NUL bytes,
// empty, long). The relay's table must agree with a plain model of it:
// one subscription per driver and channel, subscribers in the order they
// came, a channel reported bound by its first subscriber and emptied with
// its last, and nothing kept of a channel nobody subscribes to.
//
// Input: operations one after the other, each a byte (the low bit: 0
// subscribe, 1 leave; the next three: the driver), then for a
// subscription a length byte and that many bytes of name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "interface/relay_protocol.h"
#include "interface/relay_subscriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  relay::Subscriptions table;
  std::map<std::string, std::vector<uint64_t>> model;
  size_t at = 0;
  while (at < size) {
    uint8_t op = data[at++];
    uint64_t driver = (op >> 1) & 7;
    if ((op & 1) == 0) {
      if (at >= size) break;
      size_t wanted = data[at++];
      size_t length = std::min(wanted, size - at);
      std::string name(reinterpret_cast<const char*>(data + at), length);
      at += length;
      // What the relay refuses never reaches the table.
      if (relay::ChannelNameError(name).has_value() !=
          (name.find('\0') != std::string::npos)) {
        std::abort();
      }
      if (relay::ChannelNameError(name)) continue;
      std::vector<uint64_t>& drivers = model[name];
      bool expected_first = drivers.empty();
      bool expected_added =
          std::find(drivers.begin(), drivers.end(), driver) == drivers.end();
      if (expected_added) drivers.push_back(driver);
      bool first = false;
      if (table.Add(driver, name, &first) != expected_added) std::abort();
      if (first != expected_first) std::abort();
    } else {
      std::vector<std::string> emptied;
      table.RemoveAll(driver, &emptied);
      std::vector<std::string> expected;
      for (auto it = model.begin(); it != model.end();) {
        std::erase(it->second, driver);
        if (it->second.empty()) {
          expected.push_back(it->first);
          it = model.erase(it);
        } else {
          ++it;
        }
      }
      std::sort(emptied.begin(), emptied.end());
      if (emptied != expected) std::abort();
    }
    if (table.channel_count() != model.size()) std::abort();
  }
  for (const auto& [name, drivers] : model) {
    if (table.Of(name) != drivers) std::abort();
  }
  return 0;
}
