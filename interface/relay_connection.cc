/*
 * Keeps one driver connection's two directions apart. Frames for the driver are encoded into a
 * mutex-guarded queue of byte chunks, which Flush writes without blocking. The driver's bytes are
 * gathered by Read and decoded one frame at a time for NextFrame on the I/O thread. ExpectAnswer
 * and Answer count what the host owes, and Admitting turns those counts into back-pressure on
 * reading. Flush, CheckStall and the queue bound set failure_, after which Queue refuses further
 * frames; Finished and Idle combine both sides' state to tell when the connection may close.
 */
#include "interface/relay_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relay {

namespace {

// A buffer this much larger than what it holds (after a large frame) is
// given back.
constexpr size_t kKeptCapacity = size_t{1} << 20;
// Frames queued one after another are joined up to this size.
constexpr size_t kChunk = size_t{64} << 10;

}  // namespace

Connection::Connection(uint64_t id, int fd) : id_(id), fd_(fd) {}

Connection::~Connection() { close(fd_); }

bool Connection::Queue(const Frame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  return QueueLocked(frame);
}

bool Connection::QueueLocked(const Frame& frame) {
  if (closed_ || gone_ || !failure_.empty()) return false;
  // With 7 MiB waiting, a 16 MiB answer is still taken and makes 23 MiB; the next frame then fails
  // the connection instead of being queued.
  if (queued_bytes_ >= kMaxQueuedBytes) {
    failure_ = "it does not read its answers (more than " +
               std::to_string(kMaxQueuedBytes >> 20) + " MiB waiting)";
    return true;
  }
  bool was_empty = out_.empty();
  // The stall clock starts when the first waiting frame is queued, so a driver that was quiet for
  // a long time before is not failed at once.
  if (was_empty) last_progress_ = Clock::now();
  std::vector<uint8_t> bytes = Encode(frame);
  queued_bytes_ += bytes.size();
  // Small frames share a chunk: a queue of many small answers costs what
  // it holds, not an allocation each.
  if (!was_empty && out_.back().size() + bytes.size() <= kChunk) {
    out_.back().insert(out_.back().end(), bytes.begin(), bytes.end());
  } else {
    out_.push_back(std::move(bytes));
  }
  return was_empty;
}

void Connection::ExpectAnswer(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++answers_owed_;
  bytes_owed_ += bytes;
}

bool Connection::Answer(size_t bytes, const Frame* reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Taken before the counts drop, so the result reports the moment the connection crosses back
  // under both bounds: with 64 answers owed, one more answer leaves 63, which admits again.
  bool was_admitting = AdmittingLocked();
  --answers_owed_;
  bytes_owed_ -= bytes;
  bool look = reply != nullptr && QueueLocked(*reply);
  return look || (!was_admitting && AdmittingLocked());
}

bool Connection::Admitting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return AdmittingLocked();
}

bool Connection::AdmittingLocked() const {
  return answers_owed_ < kMaxRequestsInFlight &&
         bytes_owed_ < kMaxBytesInFlight;
}

std::string Connection::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool Connection::responding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responding_;
}

void Connection::StopResponding() {
  std::lock_guard<std::mutex> lock(mutex_);
  responding_ = false;
}

void Connection::Subscribe() {
  std::lock_guard<std::mutex> lock(mutex_);
  subscribed_ = true;
}

void Connection::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!out_.empty() && !closed_ && failure_.empty()) {
    const std::vector<uint8_t>& front = out_.front();
    ssize_t sent =
        send(fd_, front.data() + out_offset_, front.size() - out_offset_,
             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EPIPE || errno == ECONNRESET) {
        // The driver has gone: nothing more can reach it. What it sent
        // before it went is still handed over.
        gone_ = true;
        out_.clear();
        queued_bytes_ = 0;
        out_offset_ = 0;
        return;
      }
      failure_ = std::string("cannot write to it: ") + std::strerror(errno);
      return;
    }
    last_progress_ = Clock::now();
    // A partial send leaves out_offset_ inside the front chunk; the rest goes out on a later
    // Flush, once the socket can take more.
    out_offset_ += static_cast<size_t>(sent);
    if (out_offset_ == front.size()) {
      queued_bytes_ -= front.size();
      out_.pop_front();
      out_offset_ = 0;
    }
  }
}

bool Connection::has_output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !out_.empty();
}

Connection::Clock::time_point Connection::CheckStall(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (out_.empty() || !failure_.empty()) return Clock::time_point::max();
  Clock::time_point deadline = last_progress_ + kStallTimeout;
  // With the last progress at t and kStallTimeout at 10 s, a check at t+10 s or later fails it; an
  // earlier check returns t+10 s as the time to look again.
  if (deadline <= now) {
    failure_ = "it read nothing for " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                  kStallTimeout)
                                  .count()) +
               " s";
  }
  return deadline;
}

void Connection::Read(size_t limit) {
  // Moving the unfinished frame to the front makes `limit` count from it, so one call adds at most
  // about `limit` bytes past the frame begun.
  if (in_start_ > 0) {  // what is left of a frame goes to the front
    in_.erase(in_.begin(), in_.begin() + static_cast<ptrdiff_t>(in_start_));
    in_start_ = 0;
  }
  uint8_t chunk[65536];
  size_t total = 0;
  // Reads in 64 KiB pieces until the socket is empty, the stream ends or `limit` is reached, which
  // one piece may pass by less than 64 KiB.
  while (reading_ && total < limit) {
    ssize_t got = read(fd_, chunk, sizeof(chunk));
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) reading_ = false;
      break;
    }
    if (got == 0) {  // the driver has said all it will say
      reading_ = false;
      break;
    }
    last_heard_ = Clock::now();
    total += static_cast<size_t>(got);
    in_.insert(in_.end(), chunk, chunk + got);
  }
}

void Connection::Parse() {
  // Decodes at most one frame ahead; later frames stay undecoded in in_ until NextFrame takes
  // next_.
  if (next_ || input_error_ || in_start_ == in_.size()) return;
  Frame frame;
  size_t used = 0;
  input_error_ = DecodeFrame(in_.data() + in_start_, in_.size() - in_start_,
                             &frame, &used);
  if (used == 0) return;
  next_ = std::move(frame);
  in_start_ += used;
  // Once every byte is used the buffer is emptied, and after a large frame (capacity over 1 MiB)
  // its memory is released as well.
  if (in_start_ == in_.size()) {
    in_start_ = 0;
    in_.clear();
    if (in_.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(in_);
  }
}

bool Connection::HasFrame() {
  Parse();
  return next_ || input_error_;
}

bool Connection::NextFrame(Frame* frame, std::optional<std::string>* error) {
  Parse();
  if (input_error_) {
    *error = std::move(input_error_);
    input_error_.reset();
    reading_ = false;
    closing_ = true;
    std::vector<uint8_t>().swap(in_);
    in_start_ = 0;
    return false;
  }
  if (!next_) return false;
  *frame = std::move(*next_);
  next_.reset();
  return true;
}

bool Connection::Finished() {
  // A driver that shut its writing side after one message, with its answer still owed, is kept
  // until Answer queues the reply and Flush writes it; once gone_, out_ is already empty and it
  // finishes at once.
  if (reading_ || HasFrame()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return out_.empty() &&
         (closing_ || gone_ || (answers_owed_ == 0 && !subscribed_));
}

bool Connection::Idle() const {
  if (!reading_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return out_.empty() && answers_owed_ == 0 && !subscribed_;
}

void Connection::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  // shutdown, not close: the descriptor stays valid for whoever still holds it and is closed only
  // by the destructor; a second Close does nothing.
  if (closed_) return;
  closed_ = true;
  out_.clear();
  queued_bytes_ = 0;
  shutdown(fd_, SHUT_RDWR);
}

}  // namespace relay
