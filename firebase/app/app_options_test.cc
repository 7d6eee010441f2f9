/*
 * Tests AppOptions against JSON text, single files and the default lookup. LogCapture collects log
 * lines so that each case can assert the exact errors and warnings produced. ConfigDir provides a
 * folder whose files the tests expect LoadDefault to find, and error paths begin with its path and
 * a slash. ProjectConfig builds the smallest configuration that loads. The file tests then vary
 * what surrounds it: size, zero bytes, a half-valid neighbour, or no file at all.
 */
#include "firebase/app/app_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "firebase/base/executable_dir.h"
#include "testing/config_dir.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace firebase {
namespace {

using test::ConfigDir;
using test::LogCapture;

// A file as the console writes it, with fields this program does not know.
constexpr char kConsoleConfig[] = R"({
  "project_info": {
    "project_number": "123456789012",
    "firebase_url": "https://marrow-demo.firebaseio.com",
    "project_id": "marrow-demo",
    "storage_bucket": "marrow-demo.appspot.com"
  },
  "client": [
    {
      "client_info": {
        "mobilesdk_app_id": "1:123456789012:android:abc",
        "android_client_info": {"package_name": "com.example.marrow"}
      },
      "oauth_client": [
        {"client_id": "web.apps.example.com", "client_type": 3}
      ],
      "api_key": [{"current_key": "AIzaDemoKey"}],
      "services": {
        "analytics_service": {
          "status": 2,
          "analytics_property": {"tracking_id": "UA-1-1"}
        },
        "appinvite_service": {
          "status": 1,
          "other_platform_oauth_client": [{"client_id": "x", "client_type": 3}]
        },
        "unknown_service": {"nested": [1, {"deep": null}, "text"]}
      }
    }
  ],
  "configuration_version": "1",
  "unknown_top_level": {"a": [true, false]}
})";

// The record kConsoleConfig should produce. client_id stays empty because the loader maps no
// member from the oauth_client entries.
AppOptions ConsoleOptions() {
  AppOptions options;
  options.set_package_name("com.example.marrow");
  options.set_api_key("AIzaDemoKey");
  options.set_app_id("1:123456789012:android:abc");
  options.set_database_url("https://marrow-demo.firebaseio.com");
  options.set_tracking_id("UA-1-1");
  options.set_messaging_sender_id("123456789012");
  options.set_storage_bucket("marrow-demo.appspot.com");
  options.set_project_id("marrow-demo");
  return options;
}

// A configuration of one project: project_info plus one complete client.
std::string ProjectConfig(const std::string& project) {
  // Yields project_id <project>, app ID "app-<project>", API key "key-<project>" and package
  // "pkg". That is enough to load, though the loader then warns that the database URL and storage
  // bucket are not set.
  return R"({"project_info": {"project_id": ")" + project +
         R"("}, "client": [{"client_info": {"mobilesdk_app_id": "app-)" +
         project +
         R"(", "android_client_info": {"package_name": "pkg"}},
            "api_key": [{"current_key": "key-)" +
         project + R"("}]}]})";
}

TEST(AppOptionsJsonTest, ReadsEveryMappedFieldAndSkipsUnknownOnes) {
  LogCapture capture;
  std::optional<AppOptions> options =
      AppOptions::LoadFromJsonConfig(kConsoleConfig);
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(*options, ConsoleOptions());
  EXPECT_TRUE(options->client_id().empty());
  // Not a single line is logged: every member that WarnAboutEmptyMembers checks is set, and
  // unknown fields are skipped silently.
  EXPECT_TRUE(capture.lines().empty());
}

TEST(AppOptionsJsonTest, ChoosesFirstClientWithPackageAndFirstKeyPresent) {
  LogCapture capture;
  std::optional<AppOptions> options = AppOptions::LoadFromJsonConfig(R"({
    "project_info": {"project_id": "p", "firebase_url": "u",
                     "storage_bucket": "b"},
    "client": [
      {"client_info": {"mobilesdk_app_id": "first-app",
                       "android_client_info": {}},
       "api_key": [{"current_key": "first-key"}],
       "services": {"analytics_service":
                    {"analytics_property": {"tracking_id": "first"}}}},
      {"client_info": {"mobilesdk_app_id": "second-app",
                       "android_client_info": {"package_name": "second"}},
       "api_key": [{}, {"current_key": "second-key"},
                   {"current_key": "third-key"}],
       "services": {"analytics_service":
                    {"analytics_property": {"tracking_id": "second"}}}}
    ]})");
  // The first client names no package, so it is skipped entirely. In the second client the first
  // api_key entry lacks current_key, so "second-key" is taken and the loop stops before
  // "third-key".
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->package_name(), "second");
  EXPECT_EQ(options->app_id(), "second-app");
  EXPECT_EQ(options->api_key(), "second-key");
  EXPECT_EQ(options->tracking_id(), "second");
}

TEST(AppOptionsJsonTest, IncompleteConfigurationsFailWithTheirMessages) {
  const std::string kClientMissing =
      "'client' data (oauth client ID, API key etc.) not found in Firebase "
      "config.";
  // Warnings follow WarnAboutEmptyMembers' fixed order: database URL, storage bucket, project ID,
  // API key, App ID. In the first case the client is complete, yet all five members are warned
  // about: without project_info, ReadClient is never reached, so no client value is read.
  struct Case {
    const char* config;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  } cases[] = {
      {R"({"client": [{"client_info": {"mobilesdk_app_id": "a",
           "android_client_info": {"package_name": "p"}},
           "api_key": [{"current_key": "k"}]}]})",
       {"'project_info' not found in Firebase config."},
       {"Database URL not set in the Firebase config.",
        "Storage bucket not set in the Firebase config.",
        "Project ID not set in the Firebase config.",
        "API key not set in the Firebase config.",
        "App ID not set in the Firebase config."}},
      {R"({"project_info": {"project_id": "p", "firebase_url": "u"}})",
       {kClientMissing},
       {"Storage bucket not set in the Firebase config.",
        "API key not set in the Firebase config.",
        "App ID not set in the Firebase config."}},
      {R"({"project_info": {"project_id": "p", "firebase_url": "u",
           "storage_bucket": "b"}, "client": []})",
       {kClientMissing},
       {"API key not set in the Firebase config.",
        "App ID not set in the Firebase config."}},
      // A client without a package name does not qualify.
      {R"({"project_info": {"project_id": "p", "firebase_url": "u",
           "storage_bucket": "b"},
           "client": [{"client_info": {"mobilesdk_app_id": "a"},
                       "api_key": [{"current_key": "k"}]}]})",
       {kClientMissing},
       {"API key not set in the Firebase config.",
        "App ID not set in the Firebase config."}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.config);
    LogCapture capture;
    EXPECT_FALSE(AppOptions::LoadFromJsonConfig(test.config).has_value());
    // Errors and warnings are compared as ordered lists, so an extra or reordered message fails
    // the case.
    EXPECT_EQ(capture.messages(kLogLevelError), test.errors);
    EXPECT_EQ(capture.messages(kLogLevelWarning), test.warnings);
  }
}

// project_id "p" is written before the missing client fails the load, and it stays. api_key keeps
// the caller's value because the client was never read, and the loader never touches client_id.
TEST(AppOptionsJsonTest, CallerRecordKeepsValuesReadBeforeAFailure) {
  LogCapture capture;
  AppOptions options;
  options.set_client_id("kept");
  options.set_api_key("caller-key");
  EXPECT_FALSE(AppOptions::LoadFromJsonConfig(
      R"({"project_info": {"project_id": "p"}})", &options));
  EXPECT_EQ(options.project_id(), "p");
  EXPECT_EQ(options.api_key(), "caller-key");
  EXPECT_EQ(options.client_id(), "kept");
  // The warnings describe the caller's record, which has an API key.
  EXPECT_FALSE(capture.Contains(kLogLevelWarning,
                                "API key not set in the Firebase config."));
}

TEST(AppOptionsJsonTest, UnparsableTextIsRefusedWithTheParserError) {
  const std::string texts[] = {
      "",
      "not json",
      "{\"project_info\": ",
      "{\"project_info\": \"a string, not an object\"}",
      "{\"client\": [{\"client_info\": 7}]}",
      "{} {}",
      // Schema text is no configuration: it may not declare or include.
      "include \"/etc/passwd\"; {}",
      "table Other { x:int; } root_type Other; {\"x\": 1}",
      // Nesting is bounded, in unknown values too.
      "{\"unknown\": " + std::string(100000, '['),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    LogCapture capture;
    // Every refusal must yield exactly one error. It must start with the fixed prefix and contain
    // the fixed suffix that the parse-failure and integrity-failure messages share.
    EXPECT_FALSE(AppOptions::LoadFromJsonConfig(text.c_str()).has_value());
    std::vector<std::string> errors = capture.messages(kLogLevelError);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(errors[0].rfind("Failed to parse Firebase config: ", 0), 0u);
    EXPECT_NE(errors[0].find(". Check the config string passed to "
                             "App::CreateFromJsonConfig()"),
              std::string::npos);
  }
}

// Pads a configuration with trailing blanks to `size` bytes.
std::string Padded(const std::string& config, size_t size) {
  // Appends spaces up to exactly `size` bytes, so Padded(c, 512001) is one byte over
  // kMaxConfigFileSize.
  return config + std::string(size - config.size(), ' ');
}

TEST(AppOptionsFileTest, FileOverTheSizeLimitCountsAsMissing) {
  ConfigDir dir;
  dir.Write("google-services.json", ProjectConfig("android"));
  dir.Write("google-services-desktop.json",
            Padded(ProjectConfig("desktop"), 512001));
  // The desktop file is tried first but is over the cap, so it counts as missing and the Android
  // file loads.
  std::optional<AppOptions> options = AppOptions::LoadDefault();
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->project_id(), "android");

  dir.Write("google-services-desktop.json",
            Padded(ProjectConfig("desktop"), 512000));
  // At exactly 512000 bytes the desktop file is within the cap and wins.
  options = AppOptions::LoadDefault();
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->project_id(), "desktop");

  // Refusing a file logs nothing of its own.
  LogCapture capture;
  dir.Write("over.json", Padded(ProjectConfig("over"), 512001));
  AppOptions untouched;
  EXPECT_FALSE(
      AppOptions::LoadFromJsonFile(dir.path() + "/over.json", &untouched));
  EXPECT_FALSE(
      AppOptions::LoadFromJsonFile(dir.path() + "/missing.json", &untouched));
  // A folder path is refused as well.
  EXPECT_FALSE(AppOptions::LoadFromJsonFile(dir.path(), &untouched));
  EXPECT_EQ(untouched, AppOptions());
  // Refusals at the reading stage log nothing, and the record stays default-constructed.
  EXPECT_TRUE(capture.lines().empty());
}

TEST(AppOptionsFileTest, TextEndsAtTheFirstZeroByte) {
  ConfigDir dir;
  std::string text = ProjectConfig("zero") + std::string(1, '\0') + "garbage";
  AppOptions options;
  // ReadConfigFile keeps every byte, but the text is passed on as a C string. Parsing therefore
  // stops at the zero byte and never sees "garbage".
  EXPECT_TRUE(
      AppOptions::LoadFromJsonFile(dir.Write("zero.json", text), &options));
  EXPECT_EQ(options.project_id(), "zero");
}

TEST(AppOptionsDefaultTest, DesktopFileWinsThenTheAndroidFile) {
  ConfigDir dir;
  dir.Write("google-services.json", ProjectConfig("android"));
  std::optional<AppOptions> options = AppOptions::LoadDefault();
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->project_id(), "android");

  // Once a desktop file exists, it wins even over a valid Android file.
  dir.Write("google-services-desktop.json", ProjectConfig("desktop"));
  options = AppOptions::LoadDefault();
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->project_id(), "desktop");
}

TEST(AppOptionsDefaultTest, HalfValidFileNeverMixesIntoTheNextOne) {
  ConfigDir dir;
  LogCapture capture;
  // The desktop file fails after its project was read.
  dir.Write("google-services-desktop.json",
            R"({"project_info": {"project_id": "first",
                "storage_bucket": "first-bucket",
                "firebase_url": "https://first"}})");
  AppOptions options;
  options.set_tracking_id("caller");
  // The desktop file fails for lack of a client after its project fields went into LoadDefault's
  // copy. The copy is dropped, and the caller's record keeps only the "caller" tracking id.
  EXPECT_FALSE(AppOptions::LoadDefault(&options));
  EXPECT_EQ(options.project_id(), "");
  EXPECT_EQ(options.storage_bucket(), "");
  EXPECT_EQ(options.tracking_id(), "caller");

  dir.Write("google-services.json", ProjectConfig("second"));
  // The desktop file still fails first. The Android file then loads into a fresh copy of the
  // caller's record, so the bucket and URL from the failed file are absent and "caller" survives.
  ASSERT_TRUE(AppOptions::LoadDefault(&options));
  EXPECT_EQ(options.project_id(), "second");
  EXPECT_EQ(options.api_key(), "key-second");
  EXPECT_EQ(options.storage_bucket(), "");
  EXPECT_EQ(options.database_url(), "");
  EXPECT_EQ(options.tracking_id(), "caller");
}

TEST(AppOptionsDefaultTest, NoFileNamesBothPathsInOneError) {
  ConfigDir dir;
  LogCapture capture;
  // Both names are tried, so one error lists both paths in the order they were tried.
  EXPECT_FALSE(AppOptions::LoadDefault().has_value());
  const std::string prefix = dir.path() + "/";
  EXPECT_EQ(capture.messages(kLogLevelError),
            std::vector<std::string>{
                "Unable to load Firebase app options ([" + prefix +
                "google-services-desktop.json, " + prefix +
                "google-services.json] are missing or malformed)"});
}

TEST(AppOptionsDefaultTest, FilesAreLookedForBesideTheExecutable) {
  const std::string folder = ExecutableDirectory();
  ASSERT_FALSE(folder.empty());
  // The prefix is joined to the file names with no separator added, so the folder must end in one.
  EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\');
  // The test binary's own name in this folder confirms that it is the executable's folder.
  EXPECT_TRUE(std::filesystem::exists(folder + "firebase_app_test") ||
              std::filesystem::exists(folder + "firebase_app_test.exe"));
  EXPECT_EQ(AppOptions::ConfigFilePrefix(), folder);

  // A file in the folder the process was started in is not looked at.
  test::TempDir start;
  ConfigDir config;
  config.Write("google-services.json", ProjectConfig("planted"));
  std::filesystem::copy_file(config.path() + "/google-services.json",
                             start.Join("google-services.json"));
  // Sets the prefix back to the executable's folder, which holds no planted file.
  AppOptions::SetConfigFilePrefix(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  // Starting in the folder that holds the planted file must not matter: the lookup still fails,
  // and the error names only paths under the executable's folder.
  std::filesystem::current_path(start.path());
  LogCapture capture;
  EXPECT_FALSE(AppOptions::LoadDefault().has_value());
  std::filesystem::current_path(previous);
  EXPECT_TRUE(capture.ContainsFragment(folder + "google-services.json]"));

  // An empty prefix (the executable's folder unknown) finds nothing.
  AppOptions::SetConfigFilePrefix("");
  std::filesystem::current_path(start.path());
  EXPECT_FALSE(AppOptions::LoadDefault().has_value());
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace firebase
