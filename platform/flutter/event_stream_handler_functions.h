/*
 * Adapts two std::function callbacks to the StreamHandler interface: the base class's OnListen and
 * OnCancel call the overrides here, which forward the arguments, and for listen the ownership of
 * the event sink, to the stored functions and return their error or null.
 */
#ifndef PLATFORM_FLUTTER_EVENT_STREAM_HANDLER_FUNCTIONS_H_
#define PLATFORM_FLUTTER_EVENT_STREAM_HANDLER_FUNCTIONS_H_

#include <functional>
#include <memory>

#include "platform/flutter/event_sink.h"
#include "platform/flutter/event_stream_handler.h"

namespace flutter {

class EncodableValue;

// The callback shapes the constructor accepts; any callable with these signatures converts to
// them.
template <typename T>
using StreamHandlerListen =
    std::function<std::unique_ptr<StreamHandlerError<T>>(
        const T* arguments, std::unique_ptr<EventSink<T>>&& events)>;
template <typename T>
using StreamHandlerCancel =
    std::function<std::unique_ptr<StreamHandlerError<T>>(const T* arguments)>;

// A StreamHandler made of functions; an empty function succeeds without
// doing anything.
template <typename T = EncodableValue>
class StreamHandlerFunctions : public StreamHandler<T> {
 public:
  StreamHandlerFunctions(StreamHandlerListen<T> on_listen,
                         StreamHandlerCancel<T> on_cancel)
      : on_listen_(std::move(on_listen)), on_cancel_(std::move(on_cancel)) {}

 protected:
  std::unique_ptr<StreamHandlerError<T>> OnListenInternal(
      const T* arguments, std::unique_ptr<EventSink<T>>&& events) override {
    if (!on_listen_) return nullptr;
    // The sink's ownership moves into on_listen_; if the callback does not keep it, the sink is
    // destroyed when the call returns.
    return on_listen_(arguments, std::move(events));
  }
  std::unique_ptr<StreamHandlerError<T>> OnCancelInternal(
      const T* arguments) override {
    if (!on_cancel_) return nullptr;
    return on_cancel_(arguments);
  }

 private:
  StreamHandlerListen<T> on_listen_;
  StreamHandlerCancel<T> on_cancel_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_EVENT_STREAM_HANDLER_FUNCTIONS_H_
