/*
 * Keeps one heartbeat key's records in a file under the app data folder, stored as a FlatBuffers
 * buffer. The constructor resolves path_ and path_utf8_ and creates the file. ReadHeartbeats and
 * WriteHeartbeats reopen it on each call and leave the byte conversion to the static Encode and
 * Decode. When no path can be resolved, path_ stays empty, so every later open fails and logs ''
 * as the name.
 */
#include "firebase/heartbeat/heartbeat_storage.h"

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "firebase/heartbeat/heartbeat_file_generated.h"
#include "firebase/util/app_data_dir.h"

namespace firebase {
namespace heartbeat {

namespace {

// Passed to AppDataDir, so files land in <app data>/firebase-heartbeat.
constexpr char kFolderName[] = "firebase-heartbeat";
constexpr char kFilePrefix[] = "heartbeats-";
// Characters that Windows forbids in file names or that would make the name
// reach outside the folder; NUL would cut the name short.
constexpr char kForbiddenCharacters[] = "/\\?%*:|\"<>.,;=";

// Limits handed to the Verifier, so checking a damaged file stops at a bounded nesting depth and
// table count.
constexpr flatbuffers::uoffset_t kMaxVerifierDepth = 64;
constexpr flatbuffers::uoffset_t kMaxVerifierTables = 1000000;
// Starting capacity in bytes; the builder grows past it when needed.
constexpr size_t kInitialBuilderSize = 1024;

// NUL is tested on its own because the string_view built from the array ends at its terminator, so
// find('\0') would never match.
bool IsForbidden(char c) {
  return c == '\0' ||
         std::string_view(kForbiddenCharacters).find(c) != std::string::npos;
}

}  // namespace

HeartbeatStorage::HeartbeatStorage(const std::string& heartbeat_key,
                                   const Logger& logger)
    : logger_(logger) {
  std::string error;
  std::string folder = AppDataDir(kFolderName, /*should_create=*/true, &error);
  if (!folder.empty()) {
    std::string path = folder + "/" + FileName(heartbeat_key);
    // path_utf8_ is set only when conversion succeeds, so path() is empty whenever path_ is.
    path_ = Utf8ToNative(path, &error);
    if (!path_.empty()) path_utf8_ = path;
  }
  // A failed open on the empty path then logs "Unable to open ''." as well.
  if (path_.empty() && !error.empty()) logger_.LogError("%s", error.c_str());

  // Creates the file, so that a missing or unwritable one shows at once.
  std::ofstream file(std::filesystem::path(path_),
                     std::ios::binary | std::ios::app);
  // The app mode above creates a missing file without truncating any records already in it.
  if (!file.is_open()) {
    logger_.LogError("Unable to open '%s'.", path_utf8_.c_str());
  }
}

std::string HeartbeatStorage::FileName(const std::string& heartbeat_key) {
  std::string name = kFilePrefix;
  for (char c : heartbeat_key) {
    // Characters are dropped, not replaced: ".../../etc/passwd" gives "heartbeats-etcpasswd", and
    // a key made only of forbidden characters gives "heartbeats-". Bytes of multi-byte UTF-8 pass
    // through, since only ASCII characters are listed.
    if (!IsForbidden(c)) name.push_back(c);
  }
  return name;
}

bool HeartbeatStorage::ReadHeartbeats(StoredHeartbeats* heartbeats) const {
  // Opening at the end lets tellg report the file size.
  std::ifstream file(std::filesystem::path(path_),
                     std::ios::binary | std::ios::ate);
  if (!file.is_open()) {
    logger_.LogError("Unable to open '%s' for reading.", path_utf8_.c_str());
    return false;
  }
  const std::streamoff size = file.tellg();
  if (size < 0) {
    logger_.LogError("Failed to determine size of '%s'.", path_utf8_.c_str());
    return false;
  }
  // size is non-negative here, so the cast keeps its value. Exactly kMaxFileSize bytes are
  // accepted and one more is refused.
  if (static_cast<uint64_t>(size) > kMaxFileSize) {
    logger_.LogError("'%s' is too large to read.", path_utf8_.c_str());
    return false;
  }
  std::string data(static_cast<size_t>(size), '\0');
  file.seekg(0);
  file.read(data.data(), size);
  // The file may have shrunk meanwhile; what was read is judged as it is.
  data.resize(static_cast<size_t>(file.gcount()));
  // Decode does not touch heartbeats when it fails, so the reset below is what empties it.
  if (!Decode(data.data(), data.size(), heartbeats)) {
    // A new file is empty; anything else that does not verify is damaged
    // and gives way to the next write.
    if (!data.empty()) {
      // Still returns true: callers carry on with an empty store, and their next write overwrites
      // the damaged bytes.
      logger_.LogWarning("'%s' holds no valid heartbeats; it reads as empty.",
                         path_utf8_.c_str());
    }
    *heartbeats = StoredHeartbeats();
  }
  return true;
}

bool HeartbeatStorage::WriteHeartbeats(
    const StoredHeartbeats& heartbeats) const {
  // trunc empties the file on open, before Encode runs.
  std::ofstream file(std::filesystem::path(path_),
                     std::ios::binary | std::ios::trunc);
  if (!file.is_open()) {
    logger_.LogError("Unable to open '%s' for writing.", path_utf8_.c_str());
    return false;
  }
  const std::string data = Encode(heartbeats);
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
  file.flush();
  // good() after the flush also reports a write that failed.
  return file.good();
}

std::string HeartbeatStorage::Encode(const StoredHeartbeats& heartbeats) {
  flatbuffers::FlatBufferBuilder builder(kInitialBuilderSize);
  std::vector<flatbuffers::Offset<fbs::UserAgentHeartbeats>> entries;
  entries.reserve(heartbeats.heartbeats.size());
  // Strings and vectors are finished before the table that refers to them, as FlatBufferBuilder
  // needs. Entries follow map order, which sorts them by agent.
  for (const auto& [user_agent, dates] : heartbeats.heartbeats) {
    auto agent_offset = builder.CreateString(user_agent);
    auto dates_offset = builder.CreateVectorOfStrings(dates);
    entries.push_back(
        fbs::CreateUserAgentHeartbeats(builder, agent_offset, dates_offset));
  }
  // Built after the entries but before the root table, for the same reason.
  auto date_offset = builder.CreateString(heartbeats.last_logged_date);
  auto entries_offset = builder.CreateVector(entries);
  builder.Finish(
      fbs::CreateHeartbeatFile(builder, date_offset, entries_offset));
  return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()),
                     builder.GetSize());
}

bool HeartbeatStorage::Decode(const void* data, size_t size,
                              StoredHeartbeats* heartbeats) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  flatbuffers::Verifier verifier(bytes, size, kMaxVerifierDepth,
                                 kMaxVerifierTables,
                                 /*check_alignment=*/true);
  // A null identifier means no file identifier is checked; the buffer's structure is still
  // verified within the limits above.
  if (!verifier.VerifyBuffer<fbs::HeartbeatFile>(nullptr)) return false;
  const fbs::HeartbeatFile* file =
      flatbuffers::GetRoot<fbs::HeartbeatFile>(bytes);
  StoredHeartbeats result;
  // Absent fields read as null, so a buffer without them decodes to empty values instead of
  // failing.
  if (file->last_logged_date() != nullptr) {
    result.last_logged_date = file->last_logged_date()->str();
  }
  if (file->heartbeats() != nullptr) {
    // A missing user_agent becomes the empty-string key. Dates are appended in file order.
    for (const fbs::UserAgentHeartbeats* entry : *file->heartbeats()) {
      // Entries of the same agent (only a foreign writer makes them) merge.
      std::vector<std::string>& dates =
          result.heartbeats[entry->user_agent() != nullptr
                                ? entry->user_agent()->str()
                                : std::string()];
      // An entry without dates still leaves its agent in the map, with an empty list.
      if (entry->dates() == nullptr) continue;
      for (const flatbuffers::String* date : *entry->dates()) {
        dates.push_back(date->str());
      }
    }
  }
  *heartbeats = std::move(result);
  return true;
}

}  // namespace heartbeat
}  // namespace firebase
