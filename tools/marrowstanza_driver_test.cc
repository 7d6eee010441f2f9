// The driver as built, against a stand-in relay in this test that gives
// each call a scripted answer: the exit code tells a script what happened.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host_process.h"
#include "interface/relay_protocol.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Listens at `path`, answers the first message of one connection with
// `answer` as a reply frame of the same id, and closes. With a `refusal`,
// it says that (an error frame of id 0, as the relay does when it turns a
// driver away) and closes without reading.
class ScriptedRelay {
 public:
  ScriptedRelay(const std::string& path, std::vector<uint8_t> answer,
                std::string refusal = "")
      : answer_(std::move(answer)), refusal_(std::move(refusal)) {
    listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address),
             sizeof(address)) != 0 ||
        listen(listen_fd_, 4) != 0) {
      ADD_FAILURE() << "cannot listen at " << path;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedRelay() {
    thread_.join();
    close(listen_fd_);
  }

 private:
  void Serve() {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (!refusal_.empty()) {
      relay::Frame refusal{relay::Kind::kError, 0, "", {}};
      refusal.payload.assign(refusal_.begin(), refusal_.end());
      relay::WriteAll(fd, relay::Encode(refusal));
      close(fd);
      return;
    }
    std::vector<uint8_t> buffer;
    std::vector<relay::Frame> frames;
    while (frames.empty()) {
      uint8_t chunk[4096];
      ssize_t got = read(fd, chunk, sizeof(chunk));
      if (got <= 0) break;
      buffer.insert(buffer.end(), chunk, chunk + got);
      if (relay::Decode(&buffer, &frames)) break;
    }
    if (!frames.empty()) {
      relay::WriteAll(fd, relay::Encode(relay::Frame{
                              relay::Kind::kReply, frames[0].id, "", answer_}));
    }
    close(fd);
  }

  std::vector<uint8_t> answer_;
  std::string refusal_;
  int listen_fd_ = -1;
  std::thread thread_;
};

TEST(DriverTest, ExitCodesTellWhatTheAnswerWas) {
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;
    int exit_code;
    const char* output;  // on standard output (0) or standard error
  };
  const Case cases[] = {
      // A list holding the empty string, in the standard codec.
      {"an answer", {0x0c, 0x01, 0x07, 0x00}, 0, "[\"\"]"},
      {"the empty answer", {}, 3, "empty answer"},
      {"bytes the codec cannot read", {0xff, 0x00}, 5, "unreadable answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    firebase::test::TempDir dir;
    const std::string path = dir.Join("relay.sock");
    ScriptedRelay relay(path, c.answer);
    host_testing::HostProcess driver(
        MARROWSTANZA_DRIVER,
        {"--socket=" + path, "call", "dev.flutter.pigeon.X.y", "[]"}, {},
        dir.Join("driver"));
    EXPECT_EQ(driver.Wait(20s), c.exit_code) << driver.Errors();
    std::string shown = c.exit_code == 0 ? driver.Output() : driver.Errors();
    EXPECT_NE(shown.find(c.output), std::string::npos) << shown;
  }
}

}  // namespace

namespace {

// A relay that turns the driver away is heard: its message is printed,
// not taken for a host that left. One whose queue of connections is full
// (a stopped host) is given up on rather than waited for.
TEST(DriverTest, AHostThatTurnsTheDriverAwayIsReported) {
  firebase::test::TempDir dir;
  const std::string path = dir.Join("relay.sock");
  const std::vector<std::string> call = {"--socket=" + path, "call",
                                         "dev.flutter.pigeon.X.y", "[]"};
  {
    ScriptedRelay relay(path, {}, "too many connections (64); try again later");
    host_testing::HostProcess driver(MARROWSTANZA_DRIVER, call, {},
                                     dir.Join("refused"));
    EXPECT_EQ(driver.Wait(20s), 4) << driver.Errors();
    EXPECT_NE(driver.Errors().find(
                  "relay: too many connections (64); try again later"),
              std::string::npos)
        << driver.Errors();
  }
  unlink(path.c_str());

  // Listening, never accepting, its queue filled by others.
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
      0);
  ASSERT_EQ(listen(listener, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 16; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
        0) {
      close(fd);
      break;
    }
    queued.push_back(fd);
  }
  host_testing::HostProcess driver(MARROWSTANZA_DRIVER, call, {},
                                   dir.Join("stuck"));
  // Generous: only a driver that waits for ever goes past it.
  EXPECT_EQ(driver.Wait(30s), 4) << driver.Errors();
  for (int fd : queued) close(fd);
  close(listener);
}

}  // namespace
