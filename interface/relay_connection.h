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
// What the driver sends is bounded too: the relay takes its frames one by
// one, and only while the messages it has handed to the host and not had
// answered stay within kMaxRequestsInFlight and kMaxBytesInFlight
// (Admitting). Past that it reads no more of the driver's stream, which
// then waits in the socket, until answers come back.
//
// Thread-safety: Queue, ExpectAnswer, Answer, Admitting, failure(), the
// responding pair and Close from any thread; everything else on the
// relay's I/O thread only.
class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr size_t kMaxQueuedBytes = size_t{8} << 20;
  static constexpr Clock::duration kStallTimeout = std::chrono::seconds(10);

  // Takes `fd`, a connected non-blocking stream socket. `id` names the
  // connection among the relay's (its subscriptions are kept by it).
  Connection(uint64_t id, int fd);
  ~Connection();

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  uint64_t id() const { return id_; }
  int fd() const { return fd_; }

  // Queues `frame` for the driver, unless the connection has failed or
  // closed, or the driver has gone. A frame is taken while less than
  // kMaxQueuedBytes wait, so one answer of any size fits; one past that fails
  // the connection. True when the I/O thread must look at the connection: its
  // queue was empty, or it has just failed.
  bool Queue(const Frame& frame);

  // The host is at work on a message of `bytes` from the driver: it owes
  // the connection one more answer.
  void ExpectAnswer(size_t bytes);
  // The answer to such a message has come: `reply` (null when the driver
  // wanted none) is queued. True when the I/O thread must look at the
  // connection: as for Queue, or it may read again.
  bool Answer(size_t bytes, const Frame* reply);
  // Whether the relay may take another frame from the driver: what the
  // host is at work on for it is within the bounds.
  bool Admitting() const;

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

  // Reads what has arrived, at most `limit` bytes more than the frame
  // begun. At the end of the driver's stream (it may have closed its
  // writing side only) reading stops.
  void Read(size_t limit);
  bool reading() const { return reading_; }
  // Whether a frame (or bytes that are no frame) has been read and not
  // taken yet.
  bool HasFrame();
  // Takes the next frame read. False when there is none yet, or (with
  // `error` set) when the bytes are not frames: nothing more is read then,
  // and the connection is finished once the queue (the error frame the
  // relay sends) is written.
  bool NextFrame(Frame* frame, std::optional<std::string>* error);

  // It passes on what the host sends on some channel.
  void Subscribe();

  // It may be closed without loss: nothing more to read or take, nothing
  // to write, and (unless its stream broke) no answer owed and no
  // subscription.
  bool Finished();
  // It holds its place for nothing: still reading, but nothing to write,
  // no answer owed and no subscription; `last_heard` tells since when.
  bool Idle() const;
  Clock::time_point last_heard() const { return last_heard_; }

  // Stops both directions: the driver sees the end at once, whoever still
  // holds the connection.
  void Close();

 private:
  bool QueueLocked(const Frame& frame);  // requires mutex_
  bool AdmittingLocked() const;          // requires mutex_
  // Decodes the next frame read into next_ (or its error into
  // input_error_), unless one is there already.
  void Parse();

  const uint64_t id_;
  const int fd_;

  mutable std::mutex mutex_;
  std::deque<std::vector<uint8_t>> out_;  // guarded by mutex_
  size_t out_offset_ = 0;                 // into out_.front(); mutex_
  size_t queued_bytes_ = 0;               // mutex_
  Clock::time_point last_progress_;       // mutex_
  size_t answers_owed_ = 0;               // mutex_
  size_t bytes_owed_ = 0;                 // mutex_
  bool subscribed_ = false;               // mutex_
  bool responding_ = true;                // mutex_
  std::string failure_;                   // mutex_
  bool closed_ = false;                   // mutex_
  // The driver cannot be written to any more (it has gone); what it sent
  // is still read and handed over.
  bool gone_ = false;  // mutex_

  // The I/O thread's.
  std::vector<uint8_t> in_;
  size_t in_start_ = 0;  // in_ before it has been taken
  std::optional<Frame> next_;
  std::optional<std::string> input_error_;
  bool reading_ = true;
  // Close once the queue is written, whatever is owed: its bytes were
  // not frames.
  bool closing_ = false;
  Clock::time_point last_heard_ = Clock::now();
};

}  // namespace relay

#endif  // INTERFACE_RELAY_CONNECTION_H_
