#include "interface/relay_protocol.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "interface/relay_client.h"
#include "testing/temp_dir.h"

namespace relay {
namespace {

TEST(RelayProtocolTest, FramesComeBackWholeHoweverTheBytesArrive) {
  Frame message{Kind::kMessage, 7, "dev.flutter.pigeon.X.y", {0x0c, 0x00}};
  Frame empty{Kind::kReply, 7, "", {}};
  std::vector<uint8_t> stream = Encode(message);
  std::vector<uint8_t> second = Encode(empty);
  stream.insert(stream.end(), second.begin(), second.end());
  // Byte by byte: nothing until a frame is complete, then exactly it.
  std::vector<uint8_t> buffer;
  std::vector<Frame> frames;
  for (uint8_t byte : stream) {
    buffer.push_back(byte);
    ASSERT_EQ(Decode(&buffer, &frames), std::nullopt);
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, Kind::kMessage);
  EXPECT_EQ(frames[0].id, 7u);
  EXPECT_EQ(frames[0].channel, message.channel);
  EXPECT_EQ(frames[0].payload, message.payload);
  EXPECT_EQ(frames[1].kind, Kind::kReply);
  EXPECT_TRUE(frames[1].payload.empty());
  EXPECT_TRUE(buffer.empty());
}

TEST(RelayProtocolTest, BytesThatAreNoFramesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"larger than 16 MiB", {0x01, 0x00, 0x00, 0x01, 1}},
      {"shorter than its fixed fields", {0x03, 0, 0, 0, 1, 2, 3}},
      {"channel past the end", {0x07, 0, 0, 0, 1, 0, 0, 0, 0, 0x09, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = c.bytes;
    std::vector<Frame> frames;
    EXPECT_NE(Decode(&buffer, &frames), std::nullopt) << c.what;
    EXPECT_TRUE(frames.empty()) << c.what;
  }
}

// The relay's default socket lives in the runtime folder the host uses for
// its lock and window: never in a folder that others can enter, nor in one
// another user made first.
TEST(RelayProtocolTest, TheDefaultSocketIsInTheUsersPrivateFolder) {
  firebase::test::TempDir runtime, tmp;
  struct Restore {
    ~Restore() {
      unsetenv("XDG_RUNTIME_DIR");
      unsetenv("TMPDIR");
    }
  } restore;
  setenv("TMPDIR", tmp.path().c_str(), 1);
  const std::string fallback =
      tmp.path() + "/marrowstanza-" + std::to_string(getuid());
  struct Case {
    const char* what;
    const char* runtime;   // $XDG_RUNTIME_DIR, or null for none
    mode_t runtime_mode;   // of the runtime folder
    mode_t fallback_mode;  // of the fallback folder if it exists, or 0
    std::string expected;  // "" for none
  };
  const Case cases[] = {
      {"private runtime folder", runtime.path().c_str(), 0700, 0,
       runtime.Join("relay.sock")},
      {"runtime folder open to the group", runtime.path().c_str(), 0750, 0,
       fallback + "/relay.sock"},
      {"no runtime folder", nullptr, 0700, 0, fallback + "/relay.sock"},
      {"fallback open to others", nullptr, 0700, 0755, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chmod(runtime.path().c_str(), c.runtime_mode);
    rmdir(fallback.c_str());
    if (c.fallback_mode != 0) {
      ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
      chmod(fallback.c_str(), c.fallback_mode);
    }
    if (c.runtime != nullptr) {
      setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::string error;
    EXPECT_EQ(DefaultSocketPath(&error), c.expected) << error;
    if (c.expected.empty()) {
      EXPECT_NE(error.find("closed to others"), std::string::npos) << error;
    }
    if (c.expected == fallback + "/relay.sock") {
      struct stat info {};
      EXPECT_EQ(stat(fallback.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
  }
  rmdir(fallback.c_str());
}

// A driver tells its passwords and tokens only to a relay of its own user:
// a socket another user listens on is refused before a byte is sent.
TEST(RelayClientTest, ASocketOfAnotherUserIsRefusedBeforeAnyByte) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  firebase::test::TempDir dir;
  chmod(dir.path().c_str(), 0777);
  const std::string path = dir.Join("relay.sock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    // Listens as "nobody"; ends with 1 when it received any byte.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 4) != 0) {
      _exit(2);
    }
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    int peer = accept(fd, nullptr, nullptr);
    char got;
    _exit(peer >= 0 && read(peer, &got, 1) > 0 ? 1 : 0);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  std::string error;
  auto client = Client::Connect(path, &error);
  EXPECT_EQ(client, nullptr);
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
  if (client) client->Write(Encode(Frame{Kind::kMessage, 1, "x", {1}}));
  client.reset();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener got bytes";
}

}  // namespace
}  // namespace relay
