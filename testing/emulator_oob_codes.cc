#include "testing/emulator_oob_codes.h"

#include <httplib.h>

#include "firebase/util/variant_json.h"

namespace firebase {
namespace test {

namespace {

std::string Text(const Variant& object, const char* name) {
  if (!object.is_map()) return "";
  auto it = object.map().find(Variant(name));
  if (it == object.map().end() || !it->second.is_string()) return "";
  return std::string(it->second.string_view());
}

}  // namespace

std::vector<OobCode> EmulatorOobCodes(const std::string& address,
                                      const std::string& project) {
  std::vector<OobCode> codes;
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos) return codes;
  httplib::Client client(address.substr(0, colon),
                         std::stoi(address.substr(colon + 1)));
  client.set_read_timeout(10, 0);
  httplib::Result result =
      client.Get("/emulator/v1/projects/" + project + "/oobCodes");
  if (!result || result->status != 200) return codes;
  Variant reply = JsonToVariant(result->body.c_str());
  if (!reply.is_map()) return codes;
  auto list = reply.map().find(Variant("oobCodes"));
  if (list == reply.map().end() || !list->second.is_vector()) return codes;
  for (const Variant& item : list->second.vector()) {
    codes.push_back(OobCode{Text(item, "email"), Text(item, "newEmail"),
                            Text(item, "requestType"), Text(item, "oobCode"),
                            Text(item, "oobLink")});
  }
  return codes;
}

OobCode LatestOobCode(const std::string& address, const std::string& email,
                      const std::string& request_type) {
  OobCode latest;
  for (OobCode& code : EmulatorOobCodes(address)) {
    if (code.email == email && code.request_type == request_type) {
      latest = std::move(code);
    }
  }
  return latest;
}

}  // namespace test
}  // namespace firebase
