#ifndef INTERFACE_RELAY_CLIENT_H_
#define INTERFACE_RELAY_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/relay_protocol.h"

namespace relay {

// A driver's end of a relay connection: calls wait for their answers,
// and what the host sends meanwhile is kept for NextHostMessage.
//
// Thread-safety: one thread at a time.
class Client {
 public:
  // Null, with `error` set, when no relay listens at `path`, when the one
  // there runs as another user (nothing is sent to it then), or when it
  // takes no connection within `timeout` (a stopped host's queue of
  // connections is full).
  static std::unique_ptr<Client> Connect(
      const std::string& path, std::string* error,
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~Client();

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends `payload` on `channel` and waits for the answer: its bytes
  // (empty for the empty answer), or nothing with `error` set (the relay's
  // own words when it refused the message or the connection).
  std::optional<std::vector<uint8_t>> Call(const std::string& channel,
                                           const std::vector<uint8_t>& payload,
                                           std::chrono::milliseconds timeout,
                                           std::string* error);

  // Asks for what the host sends on `channel`; true once it is in place.
  bool Subscribe(const std::string& channel, std::chrono::milliseconds timeout,
                 std::string* error);

  // The next message the host sent on a subscribed channel.
  std::optional<Frame> NextHostMessage(std::chrono::milliseconds timeout);

  // Why the connection ended: the relay's own words when it said why (an
  // error frame of id 0, which it sends before it closes a connection it
  // turns away or cannot follow), else what was seen; empty while it
  // lasts.
  std::string ended() const;

  // Answers host message `id`.
  bool Respond(uint32_t id, const std::vector<uint8_t>& payload);

  // Raw access, for tests of the relay itself.
  int fd() const { return fd_; }
  bool Write(const std::vector<uint8_t>& bytes);
  std::optional<Frame> ReadFrame(std::chrono::milliseconds timeout);

 private:
  explicit Client(int fd) : fd_(fd) {}

  // Reads more frames into pending_, waiting at most `timeout`; false
  // when none came (or the connection ended).
  bool Fill(std::chrono::milliseconds timeout);
  // Reads what the relay sent before it closed, for its last words.
  void ReadToEnd();
  // Reads frames until one answers `id` (kept aside otherwise).
  std::optional<Frame> WaitForAnswer(uint32_t id,
                                     std::chrono::milliseconds timeout,
                                     std::string* error);

  int fd_;
  uint32_t next_id_ = 1;
  std::vector<uint8_t> buffer_;
  std::deque<Frame> pending_;  // read but not yet asked for
  std::string broken_;         // why the connection cannot be read
  std::string refused_;        // the relay's error frame of id 0
};

}  // namespace relay

#endif  // INTERFACE_RELAY_CLIENT_H_
