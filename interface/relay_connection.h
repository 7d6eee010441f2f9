#ifndef INTERFACE_RELAY_CONNECTION_H_
#define INTERFACE_RELAY_CONNECTION_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "interface/relay_protocol.h"

namespace relay {

// One driver's connection, as the relay serves it. Frames for the driver
// are only queued; the relay's I/O thread writes them when the socket can
// take more, without waiting. So a driver that does not read holds up no
// one but itself, and its queue has bounds: more than kMaxQueuedBytes
// waiting, or kStallTimeout without a byte taken, and the connection has
// failed (the relay drops it).
//
// Thread-safety: Queue, ExpectAnswer, Answer, failure(), the responding
// pair and Close from any thread; everything else on the relay's I/O
// thread only.
class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr size_t kMaxQueuedBytes = size_t{8} << 20;
  static constexpr Clock::duration kStallTimeout = std::chrono::seconds(10);

  // Takes `fd`, a connected non-blocking stream socket.
  explicit Connection(int fd);
  ~Connection();

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_; }

  // Queues `frame` for the driver, unless the connection has failed or
  // closed. A frame is taken while less than kMaxQueuedBytes wait, so one
  // answer of any size fits; one past that fails the connection. True when
  // the I/O thread must look at the connection: its queue was empty, or it
  // has just failed.
  bool Queue(const Frame& frame);

  // The engine owes the connection one more answer; Answer queues it.
  void ExpectAnswer();
  bool Answer(const Frame& frame);

  // Why the relay must drop the connection; empty while it is sound.
  std::string failure() const;

  // Whether its driver can still answer what the host sends: not once it
  // has closed its side, or its stream broke.
  bool responding() const;
  void StopResponding();

  // --- The I/O thread's.

  // Writes what the socket takes now; fails the connection on an error.
  void Flush();
  bool has_output() const;
  // When the queue stalls (Clock::time_point::max() while nothing waits);
  // fails the connection when that is no later than `now`.
  Clock::time_point CheckStall(Clock::time_point now);

  // Reads what has arrived, at most `limit` bytes, and takes the complete
  // frames off the front. An error text when the bytes are not frames:
  // nothing more is read then, and the connection is finished once the
  // queue (the error frame) is written. At the end of the driver's stream
  // (it may have closed its writing side only) reading stops too.
  std::optional<std::string> Read(size_t limit, std::vector<Frame>* frames);
  bool reading() const { return reading_; }

  // It passes on what the host sends on some channel.
  void Subscribe();

  // It may be closed without loss: nothing more to read, nothing to write,
  // and (unless its stream broke) no answer owed and no subscription.
  bool Finished() const;
  // It holds its place for nothing: still reading, but nothing to write,
  // no answer owed and no subscription; `last_heard` tells since when.
  bool Idle() const;
  Clock::time_point last_heard() const { return last_heard_; }

  // Stops both directions: the driver sees the end at once, whoever still
  // holds the connection.
  void Close();

 private:
  bool QueueLocked(const Frame& frame);  // requires mutex_

  const int fd_;

  mutable std::mutex mutex_;
  std::deque<std::vector<uint8_t>> out_;  // guarded by mutex_
  size_t out_offset_ = 0;                 // into out_.front(); mutex_
  size_t queued_bytes_ = 0;               // mutex_
  Clock::time_point last_progress_;       // mutex_
  int answers_owed_ = 0;                  // mutex_
  bool subscribed_ = false;               // mutex_
  bool responding_ = true;                // mutex_
  std::string failure_;                   // mutex_
  bool closed_ = false;                   // mutex_

  // The I/O thread's.
  std::vector<uint8_t> in_;
  bool reading_ = true;
  // Close once the queue is written, whatever is owed: its bytes were
  // not frames, or the driver has gone.
  bool closing_ = false;
  Clock::time_point last_heard_ = Clock::now();
};

}  // namespace relay

#endif  // INTERFACE_RELAY_CONNECTION_H_
