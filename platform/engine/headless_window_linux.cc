#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/engine/headless_window.h"
#include "platform/engine/run_loop.h"

struct HeadlessWindow {
  std::string title;
  RECT bounds{};
  HWND parent = nullptr;
  headless::WindowProc proc = nullptr;
  void* user_data = nullptr;
  bool visible = false;
  int show_state = SW_SHOWNORMAL;
  bool destroying = false;

  // A findable top-level window: its listening socket and the
  // connections of other instances, each with the bytes read so far.
  struct Peer {
    std::vector<uint8_t> buffer;
    std::chrono::steady_clock::time_point last_heard;
  };
  int listen_fd = -1;
  std::string socket_path;
  std::map<int, Peer> peers;
  bool accepting = false;      // the listening socket is watched
  int idle_timer = 0;          // drops quiet peers; set while there are peers
  int accept_retry_timer = 0;  // set while out of descriptors

  // A window of another process. A frame that could not be sent whole
  // leaves the stream in the middle of a frame: nothing more is sent.
  int remote_fd = -1;
  bool remote_broken = false;
};

namespace headless {
namespace {

// One frame on a window's socket: a message for the window and its bytes.
struct FrameHeader {
  uint32_t message;
  uint32_t length;  // of the bytes that follow
  uint64_t param;   // show command, or COPYDATASTRUCT::dwData
};
constexpr uint32_t kMaxFrameBytes = 1 << 20;

// Another instance hands its launch over in a few milliseconds; one that
// has said nothing for this long is dropped, so that its place (and its
// descriptor) goes to the next. Shorter than the 5 s a launch keeps
// looking for the window, so that a launch queued behind a full table of
// quiet peers still gets in.
constexpr auto kPeerIdleTimeout = std::chrono::seconds(3);
// When the process is out of descriptors, accepting pauses this long
// rather than finding the listening socket readable again at once.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(250);

// The windows that exist, owned here. Procedures are called without the
// lock; it only guards the table, for IsWindow and PostMessage.
struct Registry {
  std::mutex mutex;
  std::map<HWND, std::unique_ptr<HeadlessWindow>> windows;
  HWND focus = nullptr;
};

Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

HeadlessWindow* Find(HWND window) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.windows.count(window) ? window : nullptr;
}

LRESULT Call(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!Find(window) || window->proc == nullptr) return 0;
  return window->proc(window, message, wparam, lparam);
}

std::string SocketName(const std::string& title) {
  std::string name;
  for (char c : title) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    name += plain ? c : '_';
  }
  return name + ".window";
}

bool SocketAddress(const std::string& title, sockaddr_un* address) {
  std::string error;
  std::string dir = RuntimeDirectory(&error);
  if (dir.empty()) return false;
  std::string path = dir + "/" + SocketName(title);
  if (path.size() >= sizeof(address->sun_path)) return false;
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == getuid();
}

void UpdateAccepting(HWND window);
void ScheduleIdleCheck(HWND window);

void ClosePeer(HWND window, int fd) {
  flutter_engine::RunLoop::Main()->Unwatch(fd);
  close(fd);
  window->peers.erase(fd);
  UpdateAccepting(window);  // a place is free again
  ScheduleIdleCheck(window);
}

// Drops the peers that have been quiet for kPeerIdleTimeout and sets the
// timer for the next one to become so; no timer without peers.
void CheckIdlePeers(HWND window) {
  window->idle_timer = 0;
  auto now = std::chrono::steady_clock::now();
  std::vector<int> quiet;
  for (const auto& [fd, peer] : window->peers) {
    if (now - peer.last_heard >= kPeerIdleTimeout) quiet.push_back(fd);
  }
  for (int fd : quiet) ClosePeer(window, fd);
  ScheduleIdleCheck(window);
}

void ScheduleIdleCheck(HWND window) {
  flutter_engine::RunLoop* loop = flutter_engine::RunLoop::Main();
  if (window->peers.empty()) {
    if (window->idle_timer != 0) loop->CancelTimer(window->idle_timer);
    window->idle_timer = 0;
    return;
  }
  if (window->idle_timer != 0) return;
  auto oldest = window->peers.begin()->second.last_heard;
  for (const auto& [fd, peer] : window->peers) {
    oldest = std::min(oldest, peer.last_heard);
  }
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(
      oldest + kPeerIdleTimeout - std::chrono::steady_clock::now());
  window->idle_timer =
      loop->AddTimer(std::max(wait, std::chrono::milliseconds(0)),
                     [window] { CheckIdlePeers(window); });
}

// Hands a frame from another instance to the window.
void Dispatch(HWND window, const FrameHeader& header,
              std::vector<uint8_t> data) {
  switch (header.message) {
    case WM_COPYDATA: {
      COPYDATASTRUCT copy{static_cast<uintptr_t>(header.param),
                          static_cast<uint32_t>(data.size()), data.data()};
      Call(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
      break;
    }
    case WM_SHOWWINDOW:
      ShowWindow(window, static_cast<int>(header.param));
      break;
    case WM_ACTIVATE:
      SetForegroundWindow(window);
      break;
    default:
      break;  // not a message other instances may send
  }
}

void ReadPeer(HWND window, int fd) {
  HeadlessWindow::Peer& peer = window->peers[fd];
  std::vector<uint8_t>& buffer = peer.buffer;
  uint8_t chunk[4096];
  ssize_t got = read(fd, chunk, sizeof(chunk));
  if (got <= 0) {
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    ClosePeer(window, fd);
    return;
  }
  peer.last_heard = std::chrono::steady_clock::now();
  buffer.insert(buffer.end(), chunk, chunk + got);
  while (buffer.size() >= sizeof(FrameHeader)) {
    FrameHeader header;
    std::memcpy(&header, buffer.data(), sizeof(header));
    if (header.length > kMaxFrameBytes) {
      ClosePeer(window, fd);  // not one of ours: drop the connection
      return;
    }
    if (buffer.size() < sizeof(header) + header.length) return;
    std::vector<uint8_t> data(buffer.begin() + sizeof(header),
                              buffer.begin() + sizeof(header) + header.length);
    buffer.erase(buffer.begin(),
                 buffer.begin() + sizeof(header) + header.length);
    Dispatch(window, header, std::move(data));
    if (!Find(window) || !window->peers.count(fd)) return;
  }
}

void Accept(HWND window) {
  int fd = accept4(window->listen_fd, nullptr, nullptr,
                   SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS ||
        errno == ENOMEM) {
      // The connection stays queued and the socket readable: pause rather
      // than spin, and try again when descriptors may have come back.
      window->accept_retry_timer = flutter_engine::RunLoop::Main()->AddTimer(
          kAcceptRetryDelay, [window] {
            window->accept_retry_timer = 0;
            UpdateAccepting(window);
          });
      UpdateAccepting(window);
    }
    return;
  }
  if (!SameUser(fd)) {
    close(fd);
    return;
  }
  window->peers[fd].last_heard = std::chrono::steady_clock::now();
  flutter_engine::RunLoop::Main()->Watch(
      fd, [window, fd] { ReadPeer(window, fd); });
  UpdateAccepting(window);
  ScheduleIdleCheck(window);
}

// Watches the listening socket while there is room for another peer and
// descriptors to take it; meanwhile launches wait in the socket's queue.
void UpdateAccepting(HWND window) {
  if (window->listen_fd < 0) return;
  bool accept =
      window->peers.size() < kMaxWindowPeers && window->accept_retry_timer == 0;
  if (accept == window->accepting) return;
  window->accepting = accept;
  flutter_engine::RunLoop* loop = flutter_engine::RunLoop::Main();
  if (accept) {
    loop->Watch(window->listen_fd, [window] { Accept(window); });
  } else {
    loop->Unwatch(window->listen_fd);
  }
}

// Makes a top-level window findable. A socket left by an instance that
// ended without removing it is replaced; one that answers belongs to a
// live window of the same title, which stays the one found.
void Listen(HWND window) {
  sockaddr_un address;
  if (!SocketAddress(window->title, &address)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  auto* sa = reinterpret_cast<sockaddr*>(&address);
  if (bind(fd, sa, sizeof(address)) != 0) {
    // A stopped instance's window answers no one but still listens: it
    // is not waited for, and its socket stays.
    if (SomeoneListensAt(address.sun_path) || unlink(address.sun_path) != 0 ||
        bind(fd, sa, sizeof(address)) != 0) {
      close(fd);
      return;
    }
  }
  if (listen(fd, 8) != 0) {
    unlink(address.sun_path);
    close(fd);
    return;
  }
  window->listen_fd = fd;
  window->socket_path = address.sun_path;
  UpdateAccepting(window);
}

void StopListening(HWND window) {
  flutter_engine::RunLoop* loop = flutter_engine::RunLoop::Main();
  if (window->listen_fd >= 0) {
    if (window->accepting) loop->Unwatch(window->listen_fd);
    close(window->listen_fd);
    unlink(window->socket_path.c_str());
    window->listen_fd = -1;
    window->accepting = false;
  }
  if (window->accept_retry_timer != 0) {
    loop->CancelTimer(window->accept_retry_timer);
    window->accept_retry_timer = 0;
  }
  while (!window->peers.empty())
    ClosePeer(window, window->peers.begin()->first);
}

// Waits until `fd` is ready for `events` or `deadline` has passed.
bool WaitFor(int fd, short events,
             std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, events, 0};
    int n = poll(&ready, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Sends a whole frame within kHandOverTimeout, as SendMessageTimeout gives
// a window on Windows: a stopped or stuck instance never holds a launch.
bool SendFrame(HWND window, uint32_t message, uint64_t param, const void* data,
               uint32_t length) {
  if (length > kMaxFrameBytes || window->remote_broken) return false;
  FrameHeader header{message, length, param};
  std::vector<uint8_t> frame(sizeof(header) + length);
  std::memcpy(frame.data(), &header, sizeof(header));
  if (length) std::memcpy(frame.data() + sizeof(header), data, length);
  auto deadline = std::chrono::steady_clock::now() + kHandOverTimeout;
  size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t n = send(window->remote_fd, frame.data() + sent,
                     frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(window->remote_fd, POLLOUT, deadline)) {
      continue;
    }
    window->remote_broken = true;
    return false;
  }
  return true;
}

HWND Add(std::unique_ptr<HeadlessWindow> window) {
  HWND handle = window.get();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windows.emplace(handle, std::move(window));
  return handle;
}

}  // namespace

HWND CreateWindow(const std::string& title, const RECT& bounds, HWND parent,
                  WindowProc proc, void* user_data) {
  auto window = std::make_unique<HeadlessWindow>();
  window->title = title;
  window->bounds = bounds;
  window->parent = Find(parent);
  window->proc = proc;
  window->user_data = user_data;
  HWND handle = Add(std::move(window));
  if (handle->parent == nullptr && !title.empty()) Listen(handle);
  return handle;
}

bool DestroyWindow(HWND window) {
  if (!Find(window) || window->destroying) return false;
  window->destroying = true;
  if (window->remote_fd < 0) {
    StopListening(window);
    Call(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
      Registry& r = registry();
      std::lock_guard<std::mutex> lock(r.mutex);
      for (auto& [handle, record] : r.windows) {
        if (record->parent == window) children.push_back(handle);
      }
    }
    for (HWND child : children) DestroyWindow(child);
  } else {
    close(window->remote_fd);
  }
  std::unique_ptr<HeadlessWindow> gone;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.focus == window) r.focus = nullptr;
  auto it = r.windows.find(window);
  gone = std::move(it->second);
  r.windows.erase(it);
  return true;
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

void* GetUserData(HWND window) {
  return Find(window) ? window->user_data : nullptr;
}

HWND GetParent(HWND window) { return Find(window) ? window->parent : nullptr; }

HWND SetParent(HWND child, HWND parent) {
  if (!Find(child)) return nullptr;
  HWND previous = child->parent;
  child->parent = Find(parent);
  return previous;
}

HWND GetRoot(HWND window) {
  if (!Find(window)) return nullptr;
  while (window->parent != nullptr) window = window->parent;
  return window;
}

bool MoveWindow(HWND window, const RECT& bounds) {
  if (!Find(window)) return false;
  window->bounds = bounds;
  Call(window, WM_SIZE, 0, 0);
  return true;
}

RECT GetClientRect(HWND window) {
  RECT rect{0, 0, 0, 0};
  if (!Find(window)) return rect;
  rect.right = window->bounds.right - window->bounds.left;
  rect.bottom = window->bounds.bottom - window->bounds.top;
  return rect;
}

bool ShowWindow(HWND window, int command) {
  if (!Find(window)) return false;
  bool was_visible = window->visible;
  if (window->remote_fd >= 0) {
    return SendFrame(window, WM_SHOWWINDOW, static_cast<uint64_t>(command),
                     nullptr, 0);
  }
  window->visible = command != SW_HIDE;
  if (command == SW_SHOWMINIMIZED || command == SW_SHOWMAXIMIZED) {
    window->show_state = command;
  } else if (command == SW_RESTORE) {
    // A minimised window comes back; a maximised one stays so.
    if (window->show_state == SW_SHOWMINIMIZED) {
      window->show_state = SW_SHOWNORMAL;
    }
  } else if (command != SW_HIDE && command != SW_SHOW) {
    window->show_state = SW_SHOWNORMAL;
  }
  Call(window, WM_SHOWWINDOW, window->visible ? 1 : 0, 0);
  return was_visible;
}

bool IsWindowVisible(HWND window) {
  if (!Find(window)) return false;
  HWND root = GetRoot(window);
  return window->visible && root->visible;
}

int GetShowState(HWND window) {
  return Find(window) ? window->show_state : SW_SHOWNORMAL;
}

bool SetForegroundWindow(HWND window) {
  if (!Find(window)) return false;
  if (window->remote_fd >= 0) {
    return SendFrame(window, WM_ACTIVATE, 0, nullptr, 0);
  }
  SetFocus(window);
  Call(GetRoot(window), WM_ACTIVATE, 1, 0);
  return true;
}

HWND SetFocus(HWND window) {
  if (!Find(window)) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return std::exchange(r.focus, window);
}

HWND GetFocus() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.focus;
}

bool PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(window)) return false;
  flutter_engine::RunLoop::Main()->Post([window, message, wparam, lparam] {
    Call(window, message, wparam, lparam);
  });
  return true;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!Find(window)) return 0;
  if (window->remote_fd < 0) return Call(window, message, wparam, lparam);
  if (message != WM_COPYDATA || lparam == 0) return 0;
  const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  return SendFrame(window, WM_COPYDATA, copy->dwData, copy->lpData,
                   copy->cbData)
             ? 1
             : 0;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

void PostQuitMessage(int code) { flutter_engine::RunLoop::Main()->Quit(code); }

HWND FindWindow(const std::string& title) {
  sockaddr_un address;
  if (!SocketAddress(title, &address)) return nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  // Never blocks: a window whose queue of connections is full (a stopped
  // or stuck instance) is not found now; the caller may look again.
  int connected =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  if (connected != 0 && errno == EINPROGRESS &&
      WaitFor(fd, POLLOUT,
              std::chrono::steady_clock::now() + kHandOverTimeout)) {
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
        error == 0) {
      connected = 0;
    }
  }
  if (connected != 0 || !SameUser(fd)) {  // the listener must be ours, too
    close(fd);
    return nullptr;
  }
  auto window = std::make_unique<HeadlessWindow>();
  window->title = title;
  window->remote_fd = fd;
  window->visible = true;
  return Add(std::move(window));
}

}  // namespace headless
