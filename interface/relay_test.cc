// The relay interface program in a real engine, reached through its socket
// as a driver reaches it. The test plays the host's side of the channels:
// "echo" answers with the bytes it got, and "emit" makes the host send
// those bytes on "events" to whoever subscribed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interface/relay_client.h"
#include "interface/relay_protocol.h"
#include "platform/engine/engine.h"
#include "platform/engine/flutter_desktop_messenger.h"
#include "platform/engine/run_loop.h"
#include "testing/temp_dir.h"

namespace relay {
namespace {

using flutter_engine::Engine;
using flutter_engine::RunLoop;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Echo(FlutterDesktopMessengerRef messenger,
          const FlutterDesktopMessage* message, void*) {
  FlutterDesktopMessengerSendResponse(messenger, message->response_handle,
                                      message->message, message->message_size);
}

void Emit(FlutterDesktopMessengerRef messenger,
          const FlutterDesktopMessage* message, void*) {
  FlutterDesktopMessengerSend(messenger, "events", message->message,
                              message->message_size);
  FlutterDesktopMessengerSendResponse(messenger, message->response_handle,
                                      nullptr, 0);
}

// The host sends the bytes on "events" awaiting an answer, and answers
// "ask" with that answer.
void Ask(FlutterDesktopMessengerRef messenger,
         const FlutterDesktopMessage* message, void*) {
  struct Asked {
    FlutterDesktopMessengerRef messenger;
    const FlutterDesktopMessageResponseHandle* handle;
  };
  auto* asked = new Asked{messenger, message->response_handle};
  FlutterDesktopBinaryReply answered = [](const uint8_t* data, size_t size,
                                          void* user_data) {
    std::unique_ptr<Asked> asked(static_cast<Asked*>(user_data));
    FlutterDesktopMessengerSendResponse(asked->messenger, asked->handle, data,
                                        size);
  };
  if (!FlutterDesktopMessengerSendWithReply(
          messenger, "events", message->message, message->message_size,
          answered, asked)) {
    answered(nullptr, 0, asked);
  }
}

// "hold" keeps what it gets unanswered until the test lets it go
// (Release): the host is still at work on those.
struct Held {
  // The platform thread's.
  std::vector<const FlutterDesktopMessageResponseHandle*> handles;
  bool passing = false;  // answer at once instead
  std::atomic<size_t> count{0};
  std::atomic<size_t> most{0};  // the most held at once
};

void Hold(FlutterDesktopMessengerRef messenger,
          const FlutterDesktopMessage* message, void* user_data) {
  auto* held = static_cast<Held*>(user_data);
  if (held->passing) {
    uint8_t byte = 1;
    FlutterDesktopMessengerSendResponse(messenger, message->response_handle,
                                        &byte, 1);
    return;
  }
  held->handles.push_back(message->response_handle);
  size_t now = ++held->count;
  if (now > held->most) held->most = now;
}

// What the process writes to standard error while it lives (the relay
// reports the clients it drops there).
class StderrCapture {
 public:
  StderrCapture() : path_(dir_.Join("stderr")) {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd =
        open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  std::string Text() const {
    std::fflush(stderr);
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  firebase::test::TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

class RelayTest : public ::testing::Test {
 protected:
  RelayTest() : socket_(dir_.Join("relay.sock")) {
    fs::create_directories(dir_.Join("data/flutter_assets"));
    std::ofstream(dir_.Join("data/icudtl.dat")).put('\0');
    project_.assets_path = dir_.Join("data/flutter_assets");
    project_.icu_data_path = dir_.Join("data/icudtl.dat");
    project_.aot_library_path = RELAY_MODULE;
    project_.arguments = {"--relay-socket=" + socket_};
    platform_ = std::thread([] { RunLoop::Main()->Run(); });
    OnPlatform([this] {
      engine_ = Engine::Create(project_);
      if (!engine_) return;
      FlutterDesktopMessengerRef messenger = engine_->messenger()->ref();
      FlutterDesktopMessengerSetCallback(messenger, "echo", &Echo, nullptr,
                                         nullptr);
      FlutterDesktopMessengerSetCallback(messenger, "emit", &Emit, nullptr,
                                         nullptr);
      FlutterDesktopMessengerSetCallback(messenger, "ask", &Ask, nullptr,
                                         nullptr);
      FlutterDesktopMessengerSetCallback(messenger, "hold", &Hold, &held_,
                                         nullptr);
      engine_->Run("");
    });
  }

  ~RelayTest() override {
    Release();
    StopEngine();
    RunLoop::Main()->Quit(0);
    platform_.join();
  }

  // Runs `task` on the platform thread (the one running the main loop) and
  // waits for it. A task that does not end is a hang of the engine's
  // shutdown: the test program ends rather than wait for ever.
  void OnPlatform(std::function<void()> task) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    RunLoop::Main()->Post([task = std::move(task), done] {
      task();
      done->set_value();
    });
    if (ended.wait_for(30s) != std::future_status::ready) {
      std::cerr << "the platform thread hangs (engine shutdown?)" << std::endl;
      std::_Exit(1);
    }
  }

  // Answers what "hold" holds (one byte each); with `passing`, what comes
  // later is answered at once.
  void Release(bool passing = false) {
    OnPlatform([this, passing] {
      held_.passing = passing;
      if (!engine_) return;
      FlutterDesktopMessengerRef messenger = engine_->messenger()->ref();
      for (const auto* handle : held_.handles) {
        uint8_t byte = 1;
        FlutterDesktopMessengerSendResponse(messenger, handle, &byte, 1);
      }
      held_.count -= held_.handles.size();
      held_.handles.clear();
    });
  }

  // Destroys the engine: the relay stops with it.
  std::chrono::milliseconds StopEngine() {
    auto start = Clock::now();
    OnPlatform([this] { engine_.reset(); });
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                 start);
  }

  // A client, once the relay listens.
  std::unique_ptr<Client> Connect() {
    std::string error;
    auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      if (auto client = Client::Connect(socket_, &error)) return client;
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << error;
    return nullptr;
  }

  // The echo of `payload`, answered within a bound that only a stalled
  // relay misses.
  static bool Echoes(Client* client, const std::vector<uint8_t>& payload) {
    std::string error;
    auto answer = client->Call("echo", payload, 5s, &error);
    EXPECT_TRUE(answer) << error;
    return answer && *answer == payload;
  }

  // Writes `count` echo messages of `size` bytes, numbered from 1, and
  // reads nothing.
  static bool Flood(Client* client, int count, size_t size) {
    for (int i = 1; i <= count; ++i) {
      Frame frame{Kind::kMessage, static_cast<uint32_t>(i), "echo",
                  std::vector<uint8_t>(size, static_cast<uint8_t>(i))};
      if (!client->Write(Encode(frame))) return false;
    }
    return true;
  }

  firebase::test::TempDir dir_;
  std::string socket_;
  flutter_engine::EngineProject project_;
  std::unique_ptr<Engine> engine_;
  Held held_;
  std::thread platform_;
};

// Reads frames until the relay closes the connection (or nothing comes for
// `quiet`).
std::vector<Frame> ReadToEnd(Client* client,
                             std::chrono::milliseconds quiet = 10s) {
  std::vector<Frame> frames;
  while (auto frame = client->ReadFrame(quiet)) {
    frames.push_back(std::move(*frame));
  }
  return frames;
}

bool Closed(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
         (p.revents & (POLLHUP | POLLRDHUP));
}

// One client subscribes to the host's events and asks for 1.6 MiB of
// answers, and reads none of it; meanwhile the host sends it events. The
// other clients are served all along, and the engine still shuts down.
TEST_F(RelayTest, AClientThatNeverReadsHoldsUpNoOne) {
  auto stuck = Connect();
  ASSERT_TRUE(stuck);
  std::string error;
  ASSERT_TRUE(stuck->Subscribe("events", 5s, &error)) << error;
  ASSERT_TRUE(Flood(stuck.get(), 100, 16 << 10));

  auto other = Connect();
  ASSERT_TRUE(other);
  const std::vector<uint8_t> event(32 << 10, 0xee);
  std::vector<double> micros;
  for (int i = 0; i < 50; ++i) {
    auto answer = other->Call("emit", event, 5s, &error);
    ASSERT_TRUE(answer) << "round " << i << ": " << error;
    auto start = Clock::now();
    ASSERT_TRUE(Echoes(other.get(), {static_cast<uint8_t>(i)})) << i;
    micros.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - start)
            .count());
  }
  // A newcomer is served too.
  auto late = Connect();
  ASSERT_TRUE(late);
  EXPECT_TRUE(Echoes(late.get(), {1, 2, 3}));

  std::chrono::milliseconds stop = StopEngine();
  std::sort(micros.begin(), micros.end());
  std::cout << "echo while a client never reads: p50 "
            << micros[micros.size() / 2] << " us, max " << micros.back()
            << " us; engine shutdown " << stop.count() << " ms" << std::endl;
  // The stuck client's connection ended with the relay.
  EXPECT_TRUE(Closed(stuck->fd(), 5s));
}

// A client takes only so much of the host at a time: while its requests
// are unanswered the relay reads no more of its stream (its writes block),
// whether they are many small ones or a few large ones. Another client is
// served meanwhile, and once the host answers the rest flows, in order.
TEST_F(RelayTest, AClientHasOnlySoManyRequestsInFlight) {
  struct Case {
    const char* what;
    int count;
    size_t size;
    size_t most;  // the most the host may hold at once
  };
  const Case cases[] = {
      {"many small", 100000, 16, kMaxRequestsInFlight},
      {"a few large", 40, 200 << 10, kMaxBytesInFlight / (200 << 10) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    held_.most = 0;
    auto flooding = Connect();
    auto other = Connect();
    ASSERT_TRUE(flooding && other);
    std::vector<uint8_t> stream;
    for (int i = 1; i <= c.count; ++i) {
      std::vector<uint8_t> frame =
          Encode(Frame{Kind::kMessage, static_cast<uint32_t>(i), "hold",
                       std::vector<uint8_t>(c.size, static_cast<uint8_t>(i))});
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    std::atomic<bool> written{false};
    std::thread writer([&] { written = WriteAll(flooding->fd(), stream); });
    auto deadline = Clock::now() + 10s;
    while (held_.count < c.most && Clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    // The relay has read what it could of both clients by the time the
    // other one's echo comes back.
    EXPECT_TRUE(Echoes(other.get(), {1, 2, 3}));
    EXPECT_TRUE(Echoes(other.get(), {4}));
    EXPECT_LE(held_.most, c.most);
    EXPECT_FALSE(written);

    // The host answers: the rest comes through, every answer in order.
    Release(/*passing=*/true);
    uint32_t next = 1;
    while (next <= static_cast<uint32_t>(c.count)) {
      auto frame = flooding->ReadFrame(10s);
      if (!frame || frame->kind != Kind::kReply || frame->id != next) break;
      ++next;
    }
    EXPECT_EQ(next, static_cast<uint32_t>(c.count) + 1);
    shutdown(flooding->fd(), SHUT_RDWR);  // a writer still stuck gives up
    writer.join();
    EXPECT_TRUE(written);
    Release();
  }
}

// While clients flood the host with small pipelined requests, one reading
// its answers and one not, another client's calls are answered all along.
TEST_F(RelayTest, AnotherClientIsServedWhileOthersFlood) {
  auto reading = Connect();
  auto deaf = Connect();
  auto other = Connect();
  ASSERT_TRUE(reading && deaf && other);
  std::vector<uint8_t> stream;
  for (uint32_t i = 1; i <= 200000; ++i) {
    std::vector<uint8_t> frame = Encode(Frame{Kind::kMessage, i, "echo", {7}});
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  std::thread writers[] = {
      std::thread([&] { WriteAll(reading->fd(), stream); }),
      std::thread([&] { WriteAll(deaf->fd(), stream); })};
  std::thread reader([&] { ReadToEnd(reading.get(), 5s); });
  for (int i = 0; i < 200; ++i) {
    if (!Echoes(other.get(), {static_cast<uint8_t>(i)})) {
      ADD_FAILURE() << "call " << i;
      break;
    }
  }
  // Ends the floods: the relay sees the clients leave.
  shutdown(reading->fd(), SHUT_RDWR);
  shutdown(deaf->fd(), SHUT_RDWR);
  for (std::thread& writer : writers) writer.join();
  reader.join();
}

// A client whose answers pile up past the bound is dropped at once, one
// that stops reading is dropped once nothing moved for a while; each with a
// line on standard error. The others are served meanwhile.
TEST_F(RelayTest, ClientsThatDoNotReadAreDropped) {
  StderrCapture errors;
  auto flooding = Connect();
  auto slow = Connect();
  auto other = Connect();
  ASSERT_TRUE(flooding && slow && other);
  ASSERT_TRUE(Flood(slow.get(), 64, 16 << 10));  // 1 MiB
  // 12.5 MiB; the writes fail once the relay has dropped it.
  Flood(flooding.get(), 200, 64 << 10);
  ASSERT_TRUE(Closed(flooding->fd(), 10s));
  std::vector<Frame> answers = ReadToEnd(flooding.get());
  EXPECT_LT(answers.size(), 200u);
  EXPECT_TRUE(Echoes(other.get(), {7}));

  // Nothing the slow one was sent moves for ten seconds.
  auto deadline = Clock::now() + 30s;
  while (!Closed(slow->fd(), 100ms) && Clock::now() < deadline) {
    ASSERT_TRUE(Echoes(other.get(), {8}));
  }
  EXPECT_TRUE(Closed(slow->fd(), 0ms));
  EXPECT_LT(ReadToEnd(slow.get()).size(), 64u);
  EXPECT_TRUE(Echoes(other.get(), {9}));
  std::string text = errors.Text();
  EXPECT_NE(text.find("relay: dropped a client: it does not read its answers "
                      "(more than 8 MiB waiting)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("relay: dropped a client: it read nothing for 10 s"),
            std::string::npos)
      << text;
}

// A client that ends its side of the connection (as socat does at the end
// of its input) still gets every answer, and then the relay closes.
TEST_F(RelayTest, AHalfClosedClientGetsAllItsAnswers) {
  auto client = Connect();
  ASSERT_TRUE(client);
  const std::vector<size_t> sizes = {0, 1, 100 << 10, 1 << 20, 5, 300 << 10};
  for (size_t i = 0; i < sizes.size(); ++i) {
    ASSERT_TRUE(client->Write(Encode(
        Frame{Kind::kMessage, static_cast<uint32_t>(i + 1), "echo",
              std::vector<uint8_t>(sizes[i], static_cast<uint8_t>(i))})));
  }
  ASSERT_EQ(shutdown(client->fd(), SHUT_WR), 0);
  std::vector<Frame> answers = ReadToEnd(client.get());
  ASSERT_EQ(answers.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(answers[i].kind, Kind::kReply);
    EXPECT_EQ(answers[i].id, i + 1);
    EXPECT_EQ(answers[i].payload,
              std::vector<uint8_t>(sizes[i], static_cast<uint8_t>(i)));
  }
  EXPECT_TRUE(Closed(client->fd(), 0ms));

  // A subscriber that has said all it had to say still gets the events.
  auto listener = Connect();
  auto sender = Connect();
  ASSERT_TRUE(listener && sender);
  std::string error;
  ASSERT_TRUE(listener->Subscribe("events", 5s, &error)) << error;
  ASSERT_EQ(shutdown(listener->fd(), SHUT_WR), 0);
  ASSERT_TRUE(sender->Call("emit", {4, 2}, 5s, &error)) << error;
  auto event = listener->NextHostMessage(5s);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->channel, "events");
  EXPECT_EQ(event->payload, (std::vector<uint8_t>{4, 2}));

  // It can no longer answer what the host asks: the next subscriber does.
  auto answerer = Connect();
  ASSERT_TRUE(answerer);
  ASSERT_TRUE(answerer->Subscribe("events", 5s, &error)) << error;
  ASSERT_TRUE(sender->Write(Encode(Frame{Kind::kMessage, 99, "ask", {7}})));
  auto seen = listener->NextHostMessage(5s);
  auto asked = answerer->NextHostMessage(5s);
  ASSERT_TRUE(seen && asked);
  EXPECT_EQ(seen->id, 0u);
  ASSERT_NE(asked->id, 0u);
  ASSERT_TRUE(answerer->Respond(asked->id, {'o', 'k'}));
  auto answer = sender->ReadFrame(5s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->id, 99u);
  EXPECT_EQ(answer->payload, (std::vector<uint8_t>{'o', 'k'}));
}

// A client subscribed twice to a channel still gets each event once. Once
// all its subscribers have left, the next one takes the channel up afresh.
TEST_F(RelayTest, OneSubscriptionPerClientAndChannel) {
  auto twice = Connect();
  auto once = Connect();
  auto sender = Connect();
  ASSERT_TRUE(twice && once && sender);
  std::string error;
  ASSERT_TRUE(twice->Subscribe("events", 5s, &error)) << error;
  ASSERT_TRUE(twice->Subscribe("events", 5s, &error)) << error;
  ASSERT_TRUE(once->Subscribe("events", 5s, &error)) << error;
  // Events that come before the answer to a later call of the same client
  // are read with it: they are counted without waiting.
  auto events = [](Client* client) {
    EXPECT_TRUE(Echoes(client, {0}));
    int count = 0;
    while (client->NextHostMessage(0ms)) ++count;
    return count;
  };
  ASSERT_TRUE(sender->Call("emit", {1}, 5s, &error)) << error;
  EXPECT_EQ(events(twice.get()), 1);
  EXPECT_EQ(events(once.get()), 1);

  twice.reset();
  once.reset();
  auto next = Connect();
  ASSERT_TRUE(next);
  ASSERT_TRUE(next->Subscribe("events", 5s, &error)) << error;
  ASSERT_TRUE(sender->Call("emit", {3}, 5s, &error)) << error;
  EXPECT_EQ(events(next.get()), 1);
}

// A NUL cannot be part of a channel's name on the engine's side: such a
// frame is refused, not sent on the name cut at the NUL.
TEST_F(RelayTest, ChannelNamesWithANulAreRefused) {
  auto client = Connect();
  ASSERT_TRUE(client);
  const Frame cases[] = {
      {Kind::kMessage, 21, std::string("echo\0tail", 9), {1}},
      {Kind::kSubscribe, 22, std::string("events\0tail", 11), {}},
      {Kind::kMessage, 23, std::string("\0", 1), {}},
  };
  for (const Frame& frame : cases) {
    ASSERT_TRUE(client->Write(Encode(frame)));
    auto answer = client->ReadFrame(5s);
    ASSERT_TRUE(answer) << frame.id;
    EXPECT_EQ(answer->kind, Kind::kError) << frame.id;
    EXPECT_EQ(answer->id, frame.id);
    EXPECT_EQ(std::string(answer->payload.begin(), answer->payload.end()),
              "channel name holds a NUL byte");
  }
  EXPECT_TRUE(Echoes(client.get(), {5}));  // the connection goes on
}

// Past kMaxPeers the newcomer is told so and closed, unless a peer has sat
// idle (no subscription, nothing in flight, silent) for a while: the one
// idle longest makes room.
TEST_F(RelayTest, PeersPastTheCapAreTurnedAway) {
  std::vector<std::unique_ptr<Client>> peers;
  for (int i = 0; i < kMaxPeers; ++i) {
    peers.push_back(Connect());
    ASSERT_TRUE(peers.back());
    ASSERT_TRUE(Echoes(peers.back().get(), {static_cast<uint8_t>(i)}));
  }
  std::string error;
  ASSERT_TRUE(peers[0]->Subscribe("events", 5s, &error)) << error;

  auto refused = Connect();
  ASSERT_TRUE(refused);
  std::vector<Frame> told = ReadToEnd(refused.get());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, Kind::kError);
  EXPECT_EQ(std::string(told[0].payload.begin(), told[0].payload.end()),
            "too many connections (64); try again later");

  // A peer that leaves makes room.
  peers[10].reset();
  auto deadline = Clock::now() + 10s;
  std::unique_ptr<Client> next;
  std::optional<std::vector<uint8_t>> answer;
  while (!answer && Clock::now() < deadline) {
    next = Connect();
    answer = next->Call("echo", {1}, 5s, &error);
  }
  EXPECT_TRUE(answer) << error;

  // Once the others have been idle for a while, a newcomer takes the place
  // of the one idle longest; the subscriber is not idle.
  std::this_thread::sleep_for(11s);
  auto newcomer = Connect();
  ASSERT_TRUE(newcomer);
  EXPECT_TRUE(Echoes(newcomer.get(), {2}));
  EXPECT_TRUE(Closed(peers[1]->fd(), 5s));
  EXPECT_TRUE(Echoes(peers[0].get(), {3}));
  EXPECT_TRUE(Echoes(peers[2].get(), {4}));
}

// At the descriptor limit the relay cannot accept: it waits for
// descriptors to come back instead of spinning on its listener, serves the
// peers it has meanwhile, and the waiting client is served afterwards.
TEST_F(RelayTest, NoSpinWhileOutOfDescriptors) {
  auto served = Connect();
  ASSERT_TRUE(served);
  ASSERT_TRUE(Echoes(served.get(), {5}));  // accepted, not in the backlog
  int waiting = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(waiting, 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (int fd; (fd = fcntl(null, F_DUPFD_CLOEXEC, 0)) >= 0;) {
    fillers.push_back(fd);
  }

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_.c_str(), socket_.size() + 1);
  ASSERT_EQ(
      connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
      0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  bool answered = Echoes(served.get(), {6});
  std::this_thread::sleep_for(2s);
  getrusage(RUSAGE_SELF, &after);

  for (int fd : fillers) close(fd);
  close(null);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(answered);
  auto seconds = [](const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  // A loop spinning on its listener takes what processor time it gets
  // (a good part of those two seconds, even on a busy machine); the relay
  // at rest takes next to none.
  EXPECT_LT(seconds(after) - seconds(before), 0.1);

  std::vector<uint8_t> bytes = Encode(Frame{Kind::kMessage, 9, "echo", {9}});
  ASSERT_EQ(write(waiting, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  pollfd p{waiting, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  std::vector<uint8_t> buffer(64);
  ssize_t got = read(waiting, buffer.data(), buffer.size());
  ASSERT_GT(got, 0);
  buffer.resize(got);
  std::vector<Frame> frames;
  EXPECT_EQ(Decode(&buffer, &frames), std::nullopt);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, 9u);
  EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{9}));
  close(waiting);
}

}  // namespace
}  // namespace relay
