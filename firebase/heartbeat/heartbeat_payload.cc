/*
 * Turns stored heartbeats into the header value: PayloadJson builds a Variant tree of agents and
 * their dates, VariantToJson renders it, the text is gzipped and then URL-safe Base64 encoded. Any
 * failing stage, or a result over kMaxPayloadLength, gives the empty string.
 */
#include "firebase/heartbeat/heartbeat_payload.h"

#include <map>
#include <vector>

#include "firebase/util/base64.h"
#include "firebase/util/gzip.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {
namespace heartbeat {

namespace {

constexpr char kPayloadVersion[] = "2";

// Map keys sort, so the JSON lists "agent" before "dates" and "heartbeats"
// before "version", whatever order they are added in.
Variant PayloadJson(const StoredHeartbeats& heartbeats) {
  std::vector<Variant> entries;
  entries.reserve(heartbeats.heartbeats.size());
  // Map iteration is in key order, so entries come out sorted by agent; a quoted agent such as
  // "agent \"quoted\"" precedes "fire-cpp/...".
  for (const auto& [user_agent, dates] : heartbeats.heartbeats) {
    std::vector<Variant> date_list(dates.begin(), dates.end());
    entries.emplace_back(std::map<Variant, Variant>{
        {Variant("agent"), Variant(user_agent)},
        {Variant("dates"), Variant(std::move(date_list))}});
  }
  return Variant(std::map<Variant, Variant>{
      {Variant("heartbeats"), Variant(std::move(entries))},
      {Variant("version"), Variant(kPayloadVersion)}});
}

}  // namespace

std::string EncodePayload(const StoredHeartbeats& heartbeats) {
  const std::string json = VariantToJson(PayloadJson(heartbeats), false);
  std::string compressed;
  if (json.empty() || !GzipCompress(json, &compressed)) return std::string();
  std::string encoded;
  // The limit applies to the final Base64 text, so a value of exactly 1024 characters is still
  // returned.
  if (!Base64EncodeUrlSafe(compressed, &encoded) ||
      encoded.size() > kMaxPayloadLength) {
    return std::string();
  }
  return encoded;
}

}  // namespace heartbeat
}  // namespace firebase
