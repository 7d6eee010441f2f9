/*
 * Builds an Engine only when the project's asset folder, ICU data file and interface library all
 * exist. Run then loads the library and starts its entry on an InterfaceRunner. The runner gets
 * two callbacks: one posts tasks to the platform thread through the EngineFront, and the other
 * posts each line of text back there, where AddText stores it and ProduceFrame presents it. Posted
 * text tasks reach the engine through the shared self_ cell, which the destructor clears first.
 * Window-proc delegates are kept in the order they were added.
 */
#include "platform/engine/engine.h"

#include <filesystem>
#include <iostream>
#include <utility>

namespace flutter_engine {

namespace {

// The view keeps this much of its text.
constexpr size_t kMaxTextLines = 500;

// Returns false and writes to standard error when `path` is not a directory (folder true) or not a
// regular file (folder false); a status error counts as missing because its code is never read.
bool Check(const std::string& path, bool folder, const char* what) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  bool ok = folder ? std::filesystem::is_directory(status)
                   : std::filesystem::is_regular_file(status);
  if (!ok) {
    std::cerr << "Engine: the project's " << what << " \"" << path
              << "\" is missing." << std::endl;
  }
  return ok;
}

}  // namespace

std::unique_ptr<Engine> Engine::Create(const EngineProject& project) {
  // Every check runs, so that one start names everything that is missing.
  bool complete = Check(project.assets_path, true, "asset folder");
  // The call stands before `&&`, which is what keeps it running after an earlier check failed.
  complete = Check(project.icu_data_path, false, "ICU data file") && complete;
  complete =
      Check(project.aot_library_path, false, "interface library") && complete;
  if (!complete) return nullptr;
  return std::unique_ptr<Engine>(new Engine(project));
}

// Private, so Create's checks always come first; self_ starts out pointing at this engine.
Engine::Engine(EngineProject project)
    : project_(std::move(project)),
      front_(EngineFront::Create()),
      messenger_(Messenger::Create()),
      self_(std::make_shared<Engine*>(this)) {}

// Clearing the cell first makes a text task still queued on the platform thread skip AddText
// instead of reaching a half-destroyed engine.
Engine::~Engine() {
  *self_ = nullptr;
  messenger_->Shutdown();
  runner_.reset();
  registrars_.clear();
  if (view_ != nullptr) front_->DestroyView(view_);
  // The library goes only after the runner, whose thread ran code from it.
  library_.reset();
  // Released last, after everything that could still send through it is gone.
  messenger_->Release();
}

// Runs at most once, since running() turns true once library_ is set; a failed load leaves
// library_ null, so Run may be tried again.
bool Engine::Run(const std::string& entrypoint) {
  if (running()) return false;
  std::string error;
  library_ = InterfaceLibrary::Load(project_.aot_library_path, &error);
  if (!library_) {
    std::cerr << "Engine: cannot load the interface library: " << error
              << std::endl;
    return false;
  }
  // An empty entrypoint keeps the one from the project.
  if (!entrypoint.empty()) project_.entrypoint = entrypoint;
  EngineFront* front = front_.get();
  std::weak_ptr<Engine*> self = self_;
  runner_ = std::make_unique<InterfaceRunner>(
      messenger_,
      [front](std::function<void()> task) {
        front->PostToPlatformThread(std::move(task));
      },
      [front, self](std::string line) {
        // The line is moved into the task; lock fails once self_ is gone, and *engine is null once
        // the destructor has begun.
        front->PostToPlatformThread([self, line = std::move(line)]() mutable {
          std::shared_ptr<Engine*> engine = self.lock();
          if (engine && *engine) (*engine)->AddText(std::move(line));
        });
      });
  runner_->Start(library_->entry(), project_.arguments);
  return true;
}

Registrar* Engine::GetRegistrar(const std::string& plugin_name) {
  // operator[] inserts an empty slot for a new name, so the first request makes the registrar and
  // later ones get the same pointer until the engine dies.
  std::unique_ptr<Registrar>& registrar = registrars_[plugin_name];
  if (!registrar) registrar = std::make_unique<Registrar>(messenger_, this);
  return registrar.get();
}

// Only one callback is held, and a later call replaces it.
void Engine::SetNextFrameCallback(VoidCallback callback, void* user_data) {
  next_frame_callback_ = callback;
  next_frame_user_data_ = user_data;
}

HWND Engine::CreateView(int width, int height) {
  // Only the first call creates the view; later calls return it whatever size they ask for.
  if (view_ == nullptr) view_ = front_->CreateView(width, height);
  return view_;
}

// text_ keeps only the newest kMaxTextLines lines, while text_added_ holds lines not yet
// presented; with 501 lines stored, the erase drops just the oldest one.
void Engine::AddText(std::string line) {
  text_.push_back(line);
  text_added_.push_back(std::move(line));
  if (text_.size() > kMaxTextLines) {
    text_.erase(text_.begin(), text_.begin() + (text_.size() - kMaxTextLines));
  }
  ProduceFrame();
}

void Engine::ProduceFrame() {
  std::vector<std::string> added;
  // The swap hands every pending line to Present and empties text_added_, so a line counts as
  // added in one frame only, even when there is no view to show it.
  added.swap(text_added_);
  if (view_ != nullptr) front_->Present(view_, text_, added);
  // The callback is cleared before it runs, so one set by the callback itself waits for the next
  // frame.
  VoidCallback callback = std::exchange(next_frame_callback_, nullptr);
  if (callback != nullptr) callback(next_frame_user_data_);
}

// Asks each delegate in order; the first one that returns true sets *result and stops the search,
// and when none does *result is left as it was.
bool Engine::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam, LRESULT* result) {
  // A delegate may unregister itself (or others) while it runs.
  std::vector<Delegate> delegates = delegates_;
  for (const Delegate& delegate : delegates) {
    LRESULT handled_result = 0;
    if (delegate.callback(window, message, wparam, lparam, delegate.user_data,
                          &handled_result)) {
      *result = handled_result;
      return true;
    }
  }
  return false;
}

void Engine::AddWindowProcDelegate(FlutterDesktopWindowProcCallback delegate,
                                   void* user_data, Registrar* through) {
  // E.g. adding (f,&one), then (f,&two), then (f,&one) again leaves [(f,&two),(f,&one)], with the
  // last registrar recorded for the moved pair.
  std::erase_if(delegates_, [delegate, user_data](const Delegate& d) {
    return d.callback == delegate && d.user_data == user_data;
  });
  delegates_.push_back(Delegate{delegate, user_data, through});
}

void Engine::RemoveWindowProcDelegate(FlutterDesktopWindowProcCallback delegate,
                                      Registrar* through) {
  // One call may remove several pairs: every entry with this callback, limited to those recorded
  // with `through` when it is set.
  std::erase_if(delegates_, [delegate, through](const Delegate& d) {
    return d.callback == delegate &&
           (through == nullptr || d.through == through);
  });
}

}  // namespace flutter_engine
