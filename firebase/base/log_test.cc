/*
 * Tests the process-wide logging functions and the Logger chain built on them. Most tests install
 * a LogCapture, which collects lines in place of the default sink and, given a level, sets the
 * minimum level. Tests that need stdout, the default sink or the initial level run without one, or
 * in a child process.
 */
#include "firebase/base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "firebase/base/logger.h"
#include "testing/log_capture.h"

namespace firebase {
namespace {

using test::LogCapture;

TEST(LogTest, MinimumLevelFiltersBeforeTheSink) {
  LogCapture capture(kLogLevelInfo);
  LogDebug("hidden %d", 1);
  LogInfo("info %d", 2);
  LogWarning("warning %s", "three");
  LogError("error");
  LogMessage(kLogLevelVerbose, "hidden too");
  // At Info, Debug and Verbose are dropped, so five calls leave three lines.
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_TRUE(capture.Contains(kLogLevelInfo, "info 2"));
  EXPECT_TRUE(capture.Contains(kLogLevelWarning, "warning three"));
  EXPECT_TRUE(capture.Contains(kLogLevelError, "error"));
}

TEST(LogTest, InitialLevelIsInfo) {
  // Read the level in a freshly started copy of this program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 only when the child sees Info; the empty pattern accepts any output.
  EXPECT_EXIT({ std::exit(GetLogLevel() == kLogLevelInfo ? 0 : 1); },
              ::testing::ExitedWithCode(0), "");
}

TEST(LogTest, LongMessagesAreCutTo510Characters) {
  LogCapture capture;
  std::string long_text(600, 'x');
  LogInfo("%s", long_text.c_str());
  ASSERT_EQ(capture.lines().size(), 1u);
  // 600 characters in, 510 kept: the message is cut, not refused.
  EXPECT_EQ(capture.lines()[0].message, std::string(510, 'x'));
}

TEST(LogTest, AssertReachesAnInstalledSinkWithoutAborting) {
  LogCapture capture;
  LogAssert("broken %s", "invariant");
  EXPECT_TRUE(capture.Contains(kLogLevelAssert, "broken invariant"));
}

TEST(LogTest, AssertMacroReportsItsOwnConditionAndYieldsItsTruth) {
  LogCapture capture;
  const int* missing = nullptr;
  int count = 3;
  EXPECT_TRUE(FIREBASE_ASSERT(count == 3));
  // A true condition yields true and reports nothing.
  EXPECT_TRUE(capture.lines().empty());

  // A null pointer counts as false; the report is the condition's source text as written.
  EXPECT_FALSE(FIREBASE_ASSERT(missing));
  EXPECT_FALSE(FIREBASE_ASSERT(missing != nullptr && count > 0));
  // The condition runs once: the report does not evaluate it again.
  EXPECT_FALSE(FIREBASE_ASSERT(++count == 5));
  // ++count ran once, taking 3 to 4; 4 is not 5, so the assert is false and count stays 4.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(capture.messages(kLogLevelAssert),
            (std::vector<std::string>{
                "missing", "missing != nullptr && count > 0", "++count == 5"}));
}

TEST(LogTest, NullCallbackRestoresTheDefaultSink) {
  LogCapture capture;
  LogSetCallback(nullptr, nullptr);
  // Preset to non-null so the check below shows that LogGetCallback writes null back for the
  // default sink.
  void* data = reinterpret_cast<void*>(1);
  EXPECT_EQ(LogGetCallback(&data), DefaultLogCallback);
  EXPECT_EQ(data, nullptr);
}

TEST(LogTest, GetCallbackWithNullArgumentAsserts) {
  LogCapture capture;
  EXPECT_EQ(LogGetCallback(nullptr), nullptr);
  // The assert names callback_data; the capture keeps it from aborting.
  EXPECT_TRUE(capture.Contains(kLogLevelAssert, "callback_data"));
}

TEST(LogTest, DefaultSinkWritesPrefixedLines) {
  // Verbose lets the Debug line through; Info is set back for the tests that follow.
  SetLogLevel(kLogLevelVerbose);
  ::testing::internal::CaptureStdout();
  LogDebug("a %d", 1);
  LogWarning("b");
  std::string out = ::testing::internal::GetCapturedStdout();
  SetLogLevel(kLogLevelInfo);
  EXPECT_EQ(out, "DEBUG: a 1\nWARNING: b\n");
}

TEST(LogTest, PrefixesOfEveryLevel) {
  const char* expected[] = {
      "VERBOSE: ", "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ", "ASSERT: "};
  // Indexes expected by the level value, so this relies on Verbose being 0 and the six levels
  // following in order up to Assert.
  for (int level = kLogLevelVerbose; level <= kLogLevelAssert; ++level) {
    EXPECT_STREQ(LogLevelPrefix(static_cast<LogLevel>(level)), expected[level]);
  }
}

TEST(LogDeathTest, AssertAbortsUnderTheDefaultSink) {
  // With no capture installed, the default sink handles the assert and ends the process.
  EXPECT_DEATH(LogAssert("fatal %d", 7), "");
}

// A sink that logs again from inside a sink call must neither deadlock nor
// see its own message overwritten.
void ReentrantSink(LogLevel level, const char* message, void* user_data) {
  auto* seen = static_cast<std::vector<std::string>*>(user_data);
  // The nested line is recorded before outer is pushed, so seen reads inner, outer; message is
  // read again after the nested call.
  if (std::string(message) == "outer") LogInfo("inner");
  seen->push_back(message);
}

TEST(LogTest, SinkMayLogAgain) {
  LogCapture capture;  // Restores the sink afterwards.
  std::vector<std::string> seen;
  LogSetCallback(ReentrantSink, &seen);
  LogInfo("outer");
  EXPECT_EQ(seen, (std::vector<std::string>{"inner", "outer"}));
}

TEST(LogTest, ConcurrentLoggingDeliversEveryMessage) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) LogInfo("thread %d message %d", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads of 200 messages each: 800 lines.
  EXPECT_EQ(capture.lines().size(), 800u);
}

TEST(LoggerTest, AppLoggerForwardsToTheSystemLoggerWhichFiltersAgain) {
  LogCapture capture(kLogLevelInfo);
  Logger app_logger(&SystemLogger::Get());
  EXPECT_EQ(app_logger.GetLogLevel(), kLogLevelVerbose);
  // The app logger starts at Verbose, so Debug passes it and is then dropped by the system level
  // of Info.
  app_logger.LogDebug("dropped by the system level");
  app_logger.LogInfo("passes %d", 1);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"passes 1"});

  // Lowering the process level lets the same Debug call through.
  SetLogLevel(kLogLevelVerbose);
  app_logger.LogDebug("now passes");
  EXPECT_TRUE(capture.Contains(kLogLevelDebug, "now passes"));
}

TEST(LoggerTest, OwnLevelFiltersFirst) {
  LogCapture capture(kLogLevelVerbose);
  Logger logger(&SystemLogger::Get());
  logger.SetLogLevel(kLogLevelError);
  // The logger's Error level drops Warning before the parent, which at Verbose would keep it.
  logger.LogWarning("dropped");
  logger.LogMessage(kLogLevelError, "kept");
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"kept"});
}

TEST(LoggerTest, SystemLoggerLevelIsTheProcessLevel) {
  LogCapture capture(kLogLevelInfo);
  SystemLogger::Get().SetLogLevel(kLogLevelWarning);
  EXPECT_EQ(GetLogLevel(), kLogLevelWarning);
  EXPECT_EQ(SystemLogger::Get().GetLogLevel(), kLogLevelWarning);
}

}  // namespace
}  // namespace firebase
