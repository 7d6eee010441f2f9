#ifndef PLATFORM_ENGINE_MARROWSTANZA_INTERFACE_H_
#define PLATFORM_ENGINE_MARROWSTANZA_INTERFACE_H_

// The entry point of an interface program: the shared library the engine
// loads from the project's "app.so" plays the interface code. It exports
//
//   int MarrowstanzaInterfaceMain(const MarrowstanzaInterfaceApi* api,
//                                 int argc, const char* const* argv);
//
// which the engine calls once, on its UI thread, with the entry-point
// arguments (the host's command line without the program name) and the
// functions below. Platform messages travel as bytes; their formats are
// those of the channels (the standard message and method codecs).
//
// Threads: every function of the API may be called from any thread. The
// callbacks (replies, messages the host sends, posted tasks) run on the UI
// thread: while the entry point waits in run_tasks, or after it returned.
// The entry point must return once run_tasks answers false (the engine is
// shutting down); the engine waits for it. After that the API and the
// engine handle are no longer valid.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MarrowstanzaEngine MarrowstanzaEngine;

// A message from the host that awaits an answer.
typedef struct MarrowstanzaResponse MarrowstanzaResponse;

// The answer to a message the interface sent: the bytes, or (NULL, 0) for
// the empty answer (no handler on the channel, a message the host could not
// read, or the engine shut down).
typedef void (*MarrowstanzaReplyCallback)(const uint8_t* data, size_t size,
                                          void* user_data);

// A message the host sent on a channel (an event, a call). `response` is
// NULL when the host wants no answer; otherwise answer it exactly once
// with respond (an unanswered response is answered empty at shutdown).
typedef void (*MarrowstanzaMessageHandler)(const char* channel,
                                           const uint8_t* data, size_t size,
                                           MarrowstanzaResponse* response,
                                           void* user_data);

typedef void (*MarrowstanzaTask)(void* user_data);

typedef struct {
  size_t struct_size;  // sizeof(MarrowstanzaInterfaceApi)
  MarrowstanzaEngine* engine;

  // Sends a platform message to the host. `reply` may be NULL; otherwise
  // it is called exactly once. False when the engine is shutting down
  // (`reply` is then not called).
  bool (*send)(MarrowstanzaEngine* engine, const char* channel,
               const uint8_t* data, size_t size,
               MarrowstanzaReplyCallback reply, void* user_data);

  // Receives what the host sends on `channel`; NULL removes the handler.
  // Messages on a channel without a handler are answered empty.
  void (*set_message_handler)(MarrowstanzaEngine* engine, const char* channel,
                              MarrowstanzaMessageHandler handler,
                              void* user_data);

  // Answers a message from the host; `response` is gone afterwards.
  void (*respond)(MarrowstanzaEngine* engine, MarrowstanzaResponse* response,
                  const uint8_t* data, size_t size);

  // Runs the UI thread's callbacks that are ready, waiting at most
  // `timeout_ms` (negative: no limit) for the first one. False once the
  // engine is shutting down. Call on the UI thread only.
  bool (*run_tasks)(MarrowstanzaEngine* engine, int timeout_ms);

  // Runs `task` on the UI thread. False when the engine is shutting down.
  bool (*post_task)(MarrowstanzaEngine* engine, MarrowstanzaTask task,
                    void* user_data);

  // A line of UTF-8 text to show in the view (the headless view writes it
  // to standard output).
  void (*show_text)(MarrowstanzaEngine* engine, const char* line);
} MarrowstanzaInterfaceApi;

typedef int (*MarrowstanzaInterfaceMainFunction)(
    const MarrowstanzaInterfaceApi* api, int argc, const char* const* argv);

#define MARROWSTANZA_INTERFACE_MAIN "MarrowstanzaInterfaceMain"

#if defined(_WIN32)
#define MARROWSTANZA_INTERFACE_EXPORT __declspec(dllexport)
#else
#define MARROWSTANZA_INTERFACE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_MARROWSTANZA_INTERFACE_H_
