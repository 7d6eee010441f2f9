/*
 * Reads a reply body into fbs::ResponseT straight from a streaming JsonTextReader, without the
 * schema parser. Each object kind has a read function with a static table of member names and a
 * callback that maps a name's index to the field it fills and the value kind it expects. ReadTable
 * drives all of them: it walks an object's members, skips names not in the table, refuses a name
 * given twice and stops at the first failed value, while ReadChild and ReadChildren allocate
 * nested records and arrays of them. ReadResponseBody starts at the top-level object and also
 * requires the reader to reach the end of the body.
 */
#include "firebase/auth/response_body.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firebase/rest/json_text_reader.h"

namespace firebase {
namespace auth {

namespace {

using rest::internal::JsonTextReader;

// The position of `name` among a table's member names, or -1 for a member
// the schema does not know (skipped, as the parser skips it).
template <size_t N>
int MemberIndex(std::string_view name, const std::string_view (&names)[N]) {
  // A linear scan; a name's index is its position in the table, which the switch in each callback
  // relies on.
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Reads the members of an object, calling `member(reader, index)` for each
// known one: false when the reader gave up, the callback failed, or a
// member came twice (the parser refuses that).
template <size_t N, typename Member>
bool ReadTable(JsonTextReader* reader, const std::string_view (&names)[N],
               Member member) {
  // seen has one bit per table entry, so a table may hold at most 32 names; the response table
  // uses 28.
  static_assert(N <= 32);
  if (!reader->BeginObject()) return false;
  uint32_t seen = 0;
  std::string_view name;
  while (reader->NextMember(&name)) {
    int index = MemberIndex(name, names);
    // An unknown member is skipped whole, nested values included, and a failed skip ends the read.
    if (index < 0) {
      if (!reader->Skip()) return false;
      continue;
    }
    // Example: idToken has index 1 in the response table, so its bit is 2; a second idToken finds
    // that bit set and tells the reader to give up, which makes the whole read false.
    uint32_t bit = uint32_t{1} << index;
    if ((seen & bit) != 0) return reader->GiveUp();
    seen |= bit;
    if (!member(reader, index)) return false;
  }
  // NextMember also returns false when the reader fails, so leaving the loop does not by itself
  // mean success.
  return !reader->failed();
}

// An array whose elements `element(reader)` reads.
template <typename Element>
bool ReadArray(JsonTextReader* reader, Element element) {
  if (!reader->BeginArray()) return false;
  while (reader->NextElement()) {
    if (!element(reader)) return false;
  }
  // As in ReadTable, leaving the loop may mean a reader failure rather than the end of the array.
  return !reader->failed();
}

bool ReadStrings(JsonTextReader* reader, std::vector<std::string>* values) {
  return ReadArray(reader, [values](JsonTextReader* r) {
    // Each element is appended first and then read in place; a non-string element fails the whole
    // array.
    return r->String(&values->emplace_back());
  });
}

// A table member: the object read into a new record.
template <typename T, typename ReadT>
bool ReadChild(JsonTextReader* reader, std::unique_ptr<T>* child, ReadT read) {
  *child = std::make_unique<T>();
  // Any earlier record in the slot is replaced by a fresh default one before reading, so members
  // absent from the nested object keep their defaults.
  return read(reader, child->get());
}

template <typename T, typename ReadT>
bool ReadChildren(JsonTextReader* reader, std::vector<std::unique_ptr<T>>* out,
                  ReadT read) {
  return ReadArray(reader, [out, read](JsonTextReader* r) {
    // Each array element gets its own new record, appended to out and read in place.
    return ReadChild(r, &out->emplace_back(), read);
  });
}

// All six members are strings, so the index only picks the target string from a parallel array.
bool ReadProviderUserInfo(JsonTextReader* reader, fbs::ProviderUserInfoT* out) {
  static constexpr std::string_view kNames[] = {"providerId", "displayName",
                                                "photoUrl",   "federatedId",
                                                "email",      "phoneNumber"};
  // Same order as kNames; a change to one table needs the same change to the other.
  std::string* strings[] = {&out->providerId, &out->displayName,
                            &out->photoUrl,   &out->federatedId,
                            &out->email,      &out->phoneNumber};
  return ReadTable(reader, kNames, [&strings](JsonTextReader* r, int index) {
    return r->String(strings[index]);
  });
}

bool ReadUser(JsonTextReader* reader, fbs::UserT* out) {
  static constexpr std::string_view kNames[] = {
      "localId",       "displayName",  "email",       "photoUrl",
      "emailVerified", "passwordHash", "phoneNumber", "passwordUpdatedAt",
      "validSince",    "lastLoginAt",  "createdAt",   "providerUserInfo"};
  return ReadTable(reader, kNames, [out](JsonTextReader* r, int index) {
    // Cases follow the kNames positions; the default is index 11, providerUserInfo, read as an
    // array of records.
    switch (index) {
      case 0:
        return r->String(&out->localId);
      case 1:
        return r->String(&out->displayName);
      case 2:
        return r->String(&out->email);
      case 3:
        return r->String(&out->photoUrl);
      case 4:
        return r->Bool(&out->emailVerified);
      case 5:
        return r->String(&out->passwordHash);
      case 6:
        return r->String(&out->phoneNumber);
      case 7:
        // passwordUpdatedAt is read as a double, while the three times below are read as 64-bit
        // integers.
        return r->Double(&out->passwordUpdatedAt);
      case 8:
        return r->Int64(&out->validSince);
      case 9:
        return r->Int64(&out->lastLoginAt);
      case 10:
        return r->Int64(&out->createdAt);
      default:
        return ReadChildren(r, &out->providerUserInfo, &ReadProviderUserInfo);
    }
  });
}

bool ReadErrorDetails(JsonTextReader* reader, fbs::ErrorDetailsT* out) {
  static constexpr std::string_view kNames[] = {"reason"};
  // The table has one name, so the index is always 0 and goes unused.
  return ReadTable(reader, kNames, [out](JsonTextReader* r, int) {
    return r->String(&out->reason);
  });
}

bool ReadError(JsonTextReader* reader, fbs::ErrorT* out) {
  static constexpr std::string_view kNames[] = {"code", "message", "errors"};
  return ReadTable(reader, kNames, [out](JsonTextReader* r, int index) {
    switch (index) {
      case 0:
        return r->Int64(&out->code);
      case 1:
        return r->String(&out->message);
      // The default is index 2, errors, an array of detail records.
      default:
        return ReadChildren(r, &out->errors, &ReadErrorDetails);
    }
  });
}

bool ReadResponse(JsonTextReader* reader, fbs::ResponseT* out) {
  static constexpr std::string_view kNames[] = {"kind",
                                                "idToken",
                                                "refreshToken",
                                                "expiresIn",
                                                "localId",
                                                "allProviders",
                                                "registered",
                                                "users",
                                                "receipt",
                                                "displayName",
                                                "email",
                                                "photoUrl",
                                                "access_token",
                                                "refresh_token",
                                                "id_token",
                                                "expires_in",
                                                "isNewUser",
                                                "passwordHash",
                                                "providerId",
                                                "rawUserInfo",
                                                "providerUserInfo",
                                                "needConfirmation",
                                                "error",
                                                "requestType",
                                                "newEmail",
                                                "recaptchaSiteKey",
                                                "sessionInfo",
                                                "temporaryProof"};
  // Each case index is the name's position in kNames above, so a new name needs its case at the
  // same position; the default is index 27, temporaryProof.
  return ReadTable(reader, kNames, [out](JsonTextReader* r, int index) {
    switch (index) {
      case 0:
        return r->String(&out->kind);
      case 1:
        return r->String(&out->idToken);
      case 2:
        return r->String(&out->refreshToken);
      case 3:
        return r->String(&out->expiresIn);
      case 4:
        return r->String(&out->localId);
      case 5:
        return ReadStrings(r, &out->allProviders);
      case 6:
        return r->Bool(&out->registered);
      case 7:
        return ReadChildren(r, &out->users, &ReadUser);
      case 8:
        return r->String(&out->receipt);
      case 9:
        return r->String(&out->displayName);
      case 10:
        return r->String(&out->email);
      case 11:
        return r->String(&out->photoUrl);
      case 12:
        return r->String(&out->access_token);
      case 13:
        return r->String(&out->refresh_token);
      case 14:
        return r->String(&out->id_token);
      case 15:
        return r->String(&out->expires_in);
      case 16:
        return r->Bool(&out->isNewUser);
      case 17:
        return r->String(&out->passwordHash);
      case 18:
        return r->String(&out->providerId);
      case 19:
        return r->String(&out->rawUserInfo);
      case 20:
        return ReadChildren(r, &out->providerUserInfo, &ReadProviderUserInfo);
      case 21:
        return r->Bool(&out->needConfirmation);
      case 22:
        // error is a single nested object, not an array.
        return ReadChild(r, &out->error, &ReadError);
      case 23:
        return r->String(&out->requestType);
      case 24:
        return r->String(&out->newEmail);
      case 25:
        return r->String(&out->recaptchaSiteKey);
      case 26:
        return r->String(&out->sessionInfo);
      default:
        return r->String(&out->temporaryProof);
    }
  });
}

}  // namespace

bool ReadResponseBody(std::string_view body, fbs::ResponseT* record) {
  JsonTextReader reader(body);
  // ReadResponse only consumes the top-level object; AtEnd then rejects anything left after it,
  // such as the text after {"idToken":"x"} in a body ending in trailing.
  return ReadResponse(&reader, record) && reader.AtEnd();
}

}  // namespace auth
}  // namespace firebase
