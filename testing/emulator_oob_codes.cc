/*
 * Reads the local auth emulator's listing endpoints over HTTP with cpp-httplib. EmulatorList
 * fetches one endpoint and returns a named JSON array as Variants, Text reads string fields
 * leniently, and the public functions filter or convert the items.
 */
#include "testing/emulator_oob_codes.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "firebase/util/variant_json.h"

namespace firebase {
namespace test {

namespace {

// A non-map object, a missing key, or anything but a string under `name` reads as an empty string,
// so a malformed item yields empty fields instead of failing.
std::string Text(const Variant& object, const char* name) {
  if (!object.is_map()) return "";
  auto it = object.map().find(Variant(name));
  if (it == object.map().end() || !it->second.is_string()) return "";
  return std::string(it->second.string_view());
}

// The list `name` of the emulator's answer to GET `path`; empty when it
// cannot be had.
std::vector<Variant> EmulatorList(const std::string& address,
                                  const std::string& path, const char* name) {
  // The port follows the last colon, so "localhost:9099" splits into host "localhost" and port
  // 9099.
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos) return {};
  httplib::Client client(address.substr(0, colon),
                         std::stoi(address.substr(colon + 1)));
  client.set_read_timeout(10, 0);
  httplib::Result result = client.Get(path);
  if (!result || result->status != 200) return {};
  Variant reply = JsonToVariant(result->body.c_str());
  if (!reply.is_map()) return {};
  auto list = reply.map().find(Variant(name));
  if (list == reply.map().end() || !list->second.is_vector()) return {};
  return list->second.vector();
}

}  // namespace

std::vector<OobCode> EmulatorOobCodes(const std::string& address,
                                      const std::string& project) {
  std::vector<OobCode> codes;
  for (const Variant& item :
       EmulatorList(address, "/emulator/v1/projects/" + project + "/oobCodes",
                    "oobCodes")) {
    codes.push_back(OobCode{Text(item, "email"), Text(item, "newEmail"),
                            Text(item, "requestType"), Text(item, "oobCode"),
                            Text(item, "oobLink")});
  }
  return codes;
}

OobCode LatestOobCode(const std::string& address, const std::string& email,
                      const std::string& request_type) {
  OobCode latest;
  // The emulator lists codes oldest first, so the last match left in `latest` is the newest.
  for (OobCode& code : EmulatorOobCodes(address)) {
    if (code.email == email && code.request_type == request_type) {
      latest = std::move(code);
    }
  }
  return latest;
}

std::string EmulatorVerificationCode(const std::string& address,
                                     const std::string& session_info,
                                     const std::string& project) {
  for (const Variant& item : EmulatorList(
           address, "/emulator/v1/projects/" + project + "/verificationCodes",
           "verificationCodes")) {
    // The first item whose session info matches wins.
    if (Text(item, "sessionInfo") == session_info) return Text(item, "code");
  }
  return "";
}

std::string UniquePhoneNumber() {
  // The clock keeps runs apart; a salt drawn once per process and a count
  // keep apart the numbers of the test programs sharing one emulator.
  static const uint32_t salt = std::random_device()();
  static std::atomic<uint32_t> counter{0};
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // Takes the last eight digits of the millisecond clock, times 100, plus two digits from salt and
  // count. For example, a clock remainder of 12345678 and salt+count of 42 give 1234567842.
  const int64_t digits = (now % 100000000) * 100 + (salt + counter++) % 100;
  std::string number = std::to_string(digits);
  // Padding to ten digits keeps the length fixed: a remainder of 5 with 42 gives 542, which
  // becomes the number +15550000000542.
  return "+1555" + std::string(10 - number.size(), '0') + number;
}

}  // namespace test
}  // namespace firebase
