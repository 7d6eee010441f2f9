#ifndef PLATFORM_FLUTTER_EVENT_SINK_H_
#define PLATFORM_FLUTTER_EVENT_SINK_H_

#include <string>

namespace flutter {

class EncodableValue;

// Where a stream handler sends the events of a listened-to event channel:
// values, errors, and the end of the stream.
//
// Thread-safety: the sink of an EventChannel may be used from any thread.
template <typename T = EncodableValue>
class EventSink {
 public:
  EventSink() = default;
  virtual ~EventSink() = default;

  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;

  void Success(const T& event) { SuccessInternal(&event); }
  void Success() { SuccessInternal(nullptr); }
  void Error(const std::string& error_code, const std::string& error_message,
             const T& error_details) {
    ErrorInternal(error_code, error_message, &error_details);
  }
  void Error(const std::string& error_code,
             const std::string& error_message = "") {
    ErrorInternal(error_code, error_message, nullptr);
  }
  void EndOfStream() { EndOfStreamInternal(); }

 protected:
  virtual void SuccessInternal(const T* event = nullptr) = 0;
  virtual void ErrorInternal(const std::string& error_code,
                             const std::string& error_message,
                             const T* error_details) = 0;
  virtual void EndOfStreamInternal() = 0;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_EVENT_SINK_H_
