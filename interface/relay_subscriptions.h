#ifndef INTERFACE_RELAY_SUBSCRIPTIONS_H_
#define INTERFACE_RELAY_SUBSCRIPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace relay {

// Which drivers the relay passes each channel on to. A driver is
// subscribed to a channel once however often it asks, and a channel is
// kept only while someone is subscribed: the names drivers send are
// outside input, and what they take goes with the last subscriber. The
// relay binds a channel on the engine when it gets its first subscriber
// and unbinds it when it loses its last. Drivers are known here by a
// number the relay gives each connection.
//
// Thread-safety: none; the relay guards it with its lock.
class Subscriptions {
 public:
  // Subscribes `driver` to `channel`. False when it already was. True in
  // `*first` when the channel had no subscriber before.
  bool Add(uint64_t driver, const std::string& channel, bool* first);

  // Ends the subscriptions of `driver`; the channels that have no
  // subscriber left are appended to `emptied`.
  void RemoveAll(uint64_t driver, std::vector<std::string>* emptied);

  // The subscribers of `channel`, in the order they subscribed.
  std::vector<uint64_t> Of(const std::string& channel) const;

  size_t channel_count() const { return by_channel_.size(); }

 private:
  using ByChannel = std::map<std::string, std::vector<uint64_t>>;

  ByChannel by_channel_;
  // Each driver's channels, as entries of by_channel_ (a name is kept
  // once however many subscribe to it).
  std::map<uint64_t, std::vector<ByChannel::iterator>> by_driver_;
};

}  // namespace relay

#endif  // INTERFACE_RELAY_SUBSCRIPTIONS_H_
