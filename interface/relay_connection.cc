#include "interface/relay_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relay {

Connection::Connection(int fd) : fd_(fd) {}

Connection::~Connection() { close(fd_); }

bool Connection::Queue(const Frame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  return QueueLocked(frame);
}

bool Connection::QueueLocked(const Frame& frame) {
  if (closed_ || !failure_.empty()) return false;
  if (queued_bytes_ >= kMaxQueuedBytes) {
    failure_ = "it does not read its answers (more than " +
               std::to_string(kMaxQueuedBytes >> 20) + " MiB waiting)";
    return true;
  }
  bool was_empty = out_.empty();
  if (was_empty) last_progress_ = Clock::now();
  out_.push_back(Encode(frame));
  queued_bytes_ += out_.back().size();
  return was_empty;
}

void Connection::ExpectAnswer() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++answers_owed_;
}

bool Connection::Answer(const Frame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  --answers_owed_;
  return QueueLocked(frame);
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
        // The driver has gone: nothing more can reach it.
        reading_ = false;
        closing_ = true;
        out_.clear();
        queued_bytes_ = 0;
        out_offset_ = 0;
        return;
      }
      failure_ = std::string("cannot write to it: ") + std::strerror(errno);
      return;
    }
    last_progress_ = Clock::now();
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
  if (deadline <= now) {
    failure_ = "it read nothing for " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                  kStallTimeout)
                                  .count()) +
               " s";
  }
  return deadline;
}

std::optional<std::string> Connection::Read(size_t limit,
                                            std::vector<Frame>* frames) {
  uint8_t chunk[65536];
  size_t total = 0;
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
  std::optional<std::string> error = Decode(&in_, frames);
  if (error) {
    reading_ = false;
    closing_ = true;
    in_.clear();
  }
  return error;
}

bool Connection::Finished() const {
  if (reading_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return out_.empty() && (closing_ || (answers_owed_ == 0 && !subscribed_));
}

bool Connection::Idle() const {
  if (!reading_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return out_.empty() && answers_owed_ == 0 && !subscribed_;
}

void Connection::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  closed_ = true;
  out_.clear();
  queued_bytes_ = 0;
  shutdown(fd_, SHUT_RDWR);
}

}  // namespace relay
