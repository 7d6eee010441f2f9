#ifndef PLATFORM_FLUTTER_EVENT_STREAM_HANDLER_H_
#define PLATFORM_FLUTTER_EVENT_STREAM_HANDLER_H_

#include <memory>
#include <string>

#include "platform/flutter/event_sink.h"

namespace flutter {

class EncodableValue;

// Why a listen or cancel failed; sent to the interface code as an error
// envelope.
template <typename T = EncodableValue>
struct StreamHandlerError {
  const std::string error_code;
  const std::string error_message;
  const std::unique_ptr<T> error_details;

  StreamHandlerError(const std::string& error_code,
                     const std::string& error_message,
                     std::unique_ptr<T>&& error_details)
      : error_code(error_code),
        error_message(error_message),
        error_details(std::move(error_details)) {}
};

// The host side of an event channel: OnListen starts sending events to the
// given sink, OnCancel stops. Null means success.
//
// Thread-safety: called on the platform thread.
template <typename T = EncodableValue>
class StreamHandler {
 public:
  StreamHandler() = default;
  virtual ~StreamHandler() = default;

  StreamHandler(const StreamHandler&) = delete;
  StreamHandler& operator=(const StreamHandler&) = delete;

  std::unique_ptr<StreamHandlerError<T>> OnListen(
      const T* arguments, std::unique_ptr<EventSink<T>>&& events) {
    return OnListenInternal(arguments, std::move(events));
  }
  std::unique_ptr<StreamHandlerError<T>> OnCancel(const T* arguments) {
    return OnCancelInternal(arguments);
  }

 protected:
  virtual std::unique_ptr<StreamHandlerError<T>> OnListenInternal(
      const T* arguments, std::unique_ptr<EventSink<T>>&& events) = 0;
  virtual std::unique_ptr<StreamHandlerError<T>> OnCancelInternal(
      const T* arguments) = 0;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_EVENT_STREAM_HANDLER_H_
