/*
 * Keeps two indexes in step: Add links a channel's driver list with the driver's stored channel
 * entries, and RemoveAll walks those entries to drop the driver and erase channels left empty.
 */
#include "interface/relay_subscriptions.h"

#include <algorithm>

namespace relay {

bool Subscriptions::Add(uint64_t driver, const std::string& channel,
                        bool* first) {
  auto [entry, inserted] = by_channel_.try_emplace(channel);
  *first = inserted;
  std::vector<uint64_t>& drivers = entry->second;
  // The duplicate check also keeps each entry once in by_driver_, so RemoveAll never erases an
  // already-erased entry.
  if (std::find(drivers.begin(), drivers.end(), driver) != drivers.end()) {
    return false;
  }
  drivers.push_back(driver);
  // std::map iterators stay valid while other entries are inserted or erased, so the stored
  // entries need no lookup later.
  by_driver_[driver].push_back(entry);
  return true;
}

void Subscriptions::RemoveAll(uint64_t driver,
                              std::vector<std::string>* emptied) {
  auto found = by_driver_.find(driver);
  if (found == by_driver_.end()) return;
  for (ByChannel::iterator entry : found->second) {
    std::erase(entry->second, driver);
    if (entry->second.empty()) {
      emptied->push_back(entry->first);
      by_channel_.erase(entry);
    }
  }
  by_driver_.erase(found);
}

std::vector<uint64_t> Subscriptions::Of(const std::string& channel) const {
  auto found = by_channel_.find(channel);
  return found == by_channel_.end() ? std::vector<uint64_t>() : found->second;
}

}  // namespace relay
