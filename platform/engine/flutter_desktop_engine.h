#ifndef PLATFORM_ENGINE_FLUTTER_DESKTOP_ENGINE_H_
#define PLATFORM_ENGINE_FLUTTER_DESKTOP_ENGINE_H_

// The engine, its view controller and view as the client wrapper and the
// host see them: the engine's C functions.
//
// Thread-safety: call on the platform thread (the main thread, inside its
// message loop), except FlutterDesktopResyncOutputStreams.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/engine/flutter_desktop_messenger.h"
#include "platform/engine/flutter_desktop_plugin_registrar.h"
#include "platform/engine/native_window.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;
typedef struct FlutterDesktopViewController* FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;

// The project an engine runs. Paths are UTF-8.
typedef struct {
  const char* assets_path;       // the "flutter_assets" folder
  const char* icu_data_path;     // the "icudtl.dat" file
  const char* aot_library_path;  // the interface code, "app.so"
  // The entry point's name; null or empty for the default one.
  const char* dart_entrypoint;
  int dart_entrypoint_argc;
  const char** dart_entrypoint_argv;
} FlutterDesktopEngineProperties;

typedef void (*VoidCallback)(void* user_data);

// Handles a top-level window message before the window does; true (and
// `result` set) when it handled it.
typedef bool (*FlutterDesktopWindowProcCallback)(HWND hwnd, UINT uMsg,
                                                 WPARAM wParam, LPARAM lParam,
                                                 void* user_data,
                                                 LRESULT* result);

// An engine for the project, not running yet. Null when the project is
// incomplete (the asset folder, the ICU data file or the interface
// library is missing); the reason goes to standard error.
FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties);

// Shuts the engine down and destroys it. Always true.
bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine);

// Loads the interface library and runs its entry point on the engine's UI
// thread. False when it cannot be loaded (the reason goes to standard
// error). `entry_point` as in the properties.
bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine,
                             const char* entry_point);

// The registrar for `plugin_name`, one per name for the engine's life.
FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name);

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine);

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine);

// Calls `callback` once, after the next frame is produced, then forgets it.
// A later call replaces a callback not yet called.
void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              VoidCallback callback,
                                              void* user_data);

// A view of `width` × `height` on `engine`, which the controller takes over
// (it runs the engine if it is not running). Null when the engine cannot
// run; the engine is then destroyed.
FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine);

// Destroys the view and shuts its engine down.
void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller);

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller);
FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller);

// Produces a frame now.
void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller);

// Offers a top-level window message to the engine (and to the plugins'
// delegates); true, with `result` set, when one of them handled it.
bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result);

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

// The view of the registrar's engine; null before the view exists.
FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar);

// Lets a plugin see top-level window messages first. One delegate per
// (delegate, user data) pair.
void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate, void* user_data);
// Removes `delegate` as registered through `registrar`.
void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate);

// Makes the engine's output follow standard output and error again after
// the process reopened them (a console attached late).
void FlutterDesktopResyncOutputStreams(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_FLUTTER_DESKTOP_ENGINE_H_
