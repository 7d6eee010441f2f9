// The C API of flutter_desktop_engine.h over flutter_engine::Engine.
#include "platform/engine/flutter_desktop_engine.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/engine/engine.h"

using flutter_engine::Engine;
using flutter_engine::Registrar;

// A view controller owns its engine; the view is the engine's.
struct FlutterDesktopViewController {
  // Deleting the controller destroys this engine, and the view goes with it.
  std::unique_ptr<Engine> engine;
};

namespace {

// The view ref is just the view's HWND reinterpreted, which FlutterDesktopViewGetHWND turns back.
FlutterDesktopViewRef ViewRef(Engine* engine) {
  return reinterpret_cast<FlutterDesktopViewRef>(engine->view());
}

}  // namespace

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* properties) {
  if (properties == nullptr) return nullptr;
  // Null strings become empty; an empty entrypoint later makes Run keep the project's entrypoint,
  // which is then empty too.
  auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  flutter_engine::EngineProject project;
  project.assets_path = text(properties->assets_path);
  project.icu_data_path = text(properties->icu_data_path);
  project.aot_library_path = text(properties->aot_library_path);
  project.entrypoint = text(properties->dart_entrypoint);
  // dart_entrypoint_argv is read for exactly dart_entrypoint_argc entries, and a null entry
  // becomes an empty argument.
  for (int i = 0; i < properties->dart_entrypoint_argc; ++i) {
    project.arguments.push_back(text(properties->dart_entrypoint_argv[i]));
  }
  std::unique_ptr<Engine> engine = Engine::Create(project);
  // Ownership passes to the caller through the ref, which FlutterDesktopEngineDestroy or a view
  // controller later deletes.
  return engine ? engine.release()->ref() : nullptr;
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  // Returns true in every case, including a null ref, where delete does nothing.
  delete Engine::FromRef(engine);
  return true;
}

bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine,
                             const char* entry_point) {
  // A null entry point is passed as empty, so the project's entrypoint is kept.
  return Engine::FromRef(engine)->Run(entry_point != nullptr ? entry_point
                                                             : "");
}

FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  // Each plugin name maps to one registrar that the engine owns.
  return Engine::FromRef(engine)->GetRegistrar(plugin_name)->ref();
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine) {
  return Engine::FromRef(engine)->messenger()->ref();
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  // The engine only counts these reloads.
  Engine::FromRef(engine)->ReloadSystemFonts();
}

void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              VoidCallback callback,
                                              void* user_data) {
  Engine::FromRef(engine)->SetNextFrameCallback(callback, user_data);
}

FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine_ref) {
  // The engine is owned from here on, even on failure: each early return below destroys it.
  std::unique_ptr<Engine> engine(Engine::FromRef(engine_ref));
  if (engine == nullptr) return nullptr;
  // An engine that is not yet running is started with its project's entrypoint.
  if (!engine->running() && !engine->Run("")) return nullptr;
  // The view belongs to the engine and is made only once.
  if (engine->CreateView(width, height) == nullptr) return nullptr;
  return new FlutterDesktopViewController{std::move(engine)};
}

void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller) {
  delete controller;
}

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller) {
  // The controller keeps owning the engine; the ref only borrows it.
  return controller->engine->ref();
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  return ViewRef(controller->engine.get());
}

void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller) {
  // Presents the current text and fires any pending next-frame callback.
  controller->engine->ForceRedraw();
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // Delegates see the message in the order they were added, and the first one that handles it
  // decides *result.
  return controller->engine->HandleTopLevelWindowProc(hwnd, message, wparam,
                                                      lparam, result);
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  return reinterpret_cast<HWND>(view);
}

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar) {
  // A registrar whose engine() is null has no view, so the result is null.
  Engine* engine = Registrar::FromRef(registrar)->engine();
  return engine != nullptr ? ViewRef(engine) : nullptr;
}

void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate, void* user_data) {
  // The registrar is recorded with the pair, so unregistering through it later removes only the
  // pairs it added.
  Registrar* through = Registrar::FromRef(registrar);
  Engine* engine = through->engine();
  if (engine != nullptr) {
    engine->AddWindowProcDelegate(delegate, user_data, through);
  }
}

void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate) {
  Registrar* through = Registrar::FromRef(registrar);
  Engine* engine = through->engine();
  // Removes every entry with this callback added through this registrar, whatever its user data.
  if (engine != nullptr) engine->RemoveWindowProcDelegate(delegate, through);
}

void FlutterDesktopResyncOutputStreams(void) {
  // Both C streams are flushed before the C++ streams are synchronized with stdio again.
  std::fflush(stdout);
  std::fflush(stderr);
  std::ios::sync_with_stdio(true);
  // Clears any error flags on cout and cerr so that later writes through them are attempted again.
  std::cout.clear();
  std::cerr.clear();
}
