/*
 * Implements Variant, a tagged value whose type_ selects which member of value_ is live: numbers
 * and bools, text held inline, through a static pointer or in an owned std::string, owned vectors
 * and maps of Variants, and static or owned blobs. Owned kinds are heap objects that CopyFrom
 * duplicates, Clear frees and moves hand over, leaving the source Null. Accessors check the kind
 * first and, on a mismatch, log and return a neutral value instead of reading the wrong member.
 * Equality and Compare treat all string kinds as one and all blob kinds as one.
 */
#include "firebase/util/variant.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <utility>

#include "firebase/base/log.h"
#include "firebase/base/no_destructor.h"
#include "firebase/base/thread_owned.h"

namespace firebase {

namespace {

// Indexed by internal kind; read only through TypeName, which checks the index first.
const char* const kTypeNames[Variant::num_variant_types] = {
    "Null",         "Int64",         "Double",      "Bool",
    "StaticString", "MutableString", "Vector",      "Map",
    "StaticBlob",   "MutableBlob",   "SmallString",
};

// Ordering rank of a kind: all string kinds rank as one, all blob kinds
// likewise.
int Rank(const Variant& variant) {
  // A SmallString and a StaticString both rank as kTypeStaticString, so Compare goes on to their
  // text instead of ordering them by kind.
  if (variant.is_string()) return Variant::kTypeStaticString;
  if (variant.is_blob()) return Variant::kTypeStaticBlob;
  return variant.internal_type();
}

template <typename T>
int CompareValues(const T& a, const T& b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// The calling thread's scratch container, emptied; made on first use.
template <typename Container>
Container& ThreadScratch() {
  // One ThreadOwned per Container type, never destroyed.
  static NoDestructor<ThreadOwned<Container>> scratch;
  Container* mine = scratch->get();
  // The first call on a thread installs that thread's container; reset returns it.
  if (mine == nullptr) mine = scratch->reset(std::make_unique<Container>());
  // Without a per-thread key (the system had none left): one container
  // for the whole process, kept to its end.
  if (mine == nullptr) {
    static Container* const shared = new Container;
    mine = shared;
  }
  // Emptied on every call, so writes left from an earlier wrong-kind call are never seen by the
  // next caller.
  mine->clear();
  return *mine;
}

}  // namespace

// A null text leaves a Null variant; value_ is zeroed first because SetString is then skipped.
Variant::Variant(const char* text) : type_(kInternalTypeNull) {
  value_.int64_value = 0;
  if (text != nullptr) SetString(text, std::strlen(text));
}

Variant::Variant(const std::string& text) : type_(kInternalTypeNull) {
  SetString(text.data(), text.size());
}

Variant::Variant(const std::vector<Variant>& vector)
    : type_(kInternalTypeVector) {
  // The variant owns this heap copy until Clear or a move hands it on.
  value_.vector_value = new std::vector<Variant>(vector);
}

Variant::Variant(std::vector<Variant>&& vector) : type_(kInternalTypeVector) {
  value_.vector_value = new std::vector<Variant>(std::move(vector));
}

Variant::Variant(const std::map<Variant, Variant>& map)
    : type_(kInternalTypeMap) {
  value_.map_value = new std::map<Variant, Variant>(map);
}

Variant::Variant(std::map<Variant, Variant>&& map) : type_(kInternalTypeMap) {
  value_.map_value = new std::map<Variant, Variant>(std::move(map));
}

// Starting as Null gives CopyFrom a value with nothing owned to overwrite.
Variant::Variant(const Variant& other) : type_(kInternalTypeNull) {
  CopyFrom(other);
}

Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), value_(other.value_) {
  // The pointer now has one owner; the source is left Null, holding nothing to free.
  other.type_ = kInternalTypeNull;
  other.value_.int64_value = 0;
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // Copy first: `other` may live inside this variant.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    // The old value is freed last, after `other` has been emptied: `other`
    // may live inside it (v = std::move(v.vector()[0])).
    Variant old(std::move(*this));
    type_ = other.type_;
    value_ = other.value_;
    other.type_ = kInternalTypeNull;
    other.value_.int64_value = 0;
  }
  return *this;
}

// Keeps the pointer without copying, so the text must outlive every copy of the variant; a null
// text gives a Null variant.
Variant Variant::FromStaticString(const char* text) {
  Variant variant;
  if (text != nullptr) {
    variant.type_ = kInternalTypeStaticString;
    variant.value_.static_string_value = text;
  }
  return variant;
}

Variant Variant::FromStaticBlob(const void* data, size_t size) {
  Variant variant;
  variant.type_ = kInternalTypeStaticBlob;
  variant.value_.blob_value.data = static_cast<const uint8_t*>(data);
  // A null pointer still yields a StaticBlob, but of size 0 whatever size was passed.
  variant.value_.blob_value.size = data == nullptr ? 0 : size;
  return variant;
}

Variant Variant::FromMutableBlob(const void* data, size_t size) {
  Variant variant;
  variant.type_ = kInternalTypeMutableBlob;
  uint8_t* copy = nullptr;
  // Null data or size 0 stores a null pointer and size 0, so FromMutableBlob(p, 0) makes no
  // allocation.
  if (data != nullptr && size > 0) {
    copy = new uint8_t[size];
    std::memcpy(copy, data, size);
  } else {
    size = 0;
  }
  variant.value_.blob_value.data = copy;
  variant.value_.blob_value.size = size;
  return variant;
}

// Frees whatever the current kind owns; static references and inline text own nothing. Ends as
// Null with value_ zeroed.
void Variant::Clear() {
  switch (type_) {
    case kInternalTypeMutableString:
      delete value_.mutable_string_value;
      break;
    case kInternalTypeVector:
      delete value_.vector_value;
      break;
    case kInternalTypeMap:
      delete value_.map_value;
      break;
    case kInternalTypeMutableBlob:
      delete[] value_.blob_value.data;
      break;
    default:
      break;
  }
  type_ = kInternalTypeNull;
  value_.int64_value = 0;
}

// Overwrites value_ without freeing it, so this must hold nothing owned when called. Vectors and
// maps copy element by element through the Variant copy constructor, so nested values are
// duplicated too.
void Variant::CopyFrom(const Variant& other) {
  switch (other.type_) {
    case kInternalTypeMutableString:
      value_.mutable_string_value =
          new std::string(*other.value_.mutable_string_value);
      break;
    case kInternalTypeVector:
      value_.vector_value =
          new std::vector<Variant>(*other.value_.vector_value);
      break;
    case kInternalTypeMap:
      value_.map_value =
          new std::map<Variant, Variant>(*other.value_.map_value);
      break;
    case kInternalTypeMutableBlob: {
      const size_t size = other.value_.blob_value.size;
      uint8_t* copy = nullptr;
      // An empty blob gets no allocation; its data stays null.
      if (size > 0) {
        copy = new uint8_t[size];
        std::memcpy(copy, other.value_.blob_value.data, size);
      }
      value_.blob_value.data = copy;
      value_.blob_value.size = size;
      break;
    }
    default:
      // Plain values, inline text and static references copy as they are.
      value_ = other.value_;
      break;
  }
  type_ = other.type_;
}

void Variant::SetString(const char* text, size_t size) {
  // Inline only when the zero terminator alone can give the length back.
  if (size <= kMaxSmallStringSize && std::memchr(text, '\0', size) == nullptr) {
    type_ = kInternalTypeSmallString;
    // Zeroing first leaves no bytes of an earlier value after the new text, so the inline text
    // ends at the first zero.
    std::memset(value_.small_string, 0, sizeof(value_.small_string));
    std::memcpy(value_.small_string, text, size);
  } else {
    type_ = kInternalTypeMutableString;
    value_.mutable_string_value = new std::string(text, size);
  }
}

const char* Variant::TypeName(int type) {
  // The bound is the array's size: a kind equal to num_variant_types has
  // no name either.
  if (type < 0 || type >= num_variant_types) {
    LogAssert("t >= 0 && t <= num_variant_types");
    return "Unknown";
  }
  return kTypeNames[type];
}

// Logs and returns false on a mismatch; each accessor then returns its neutral value instead of
// reading value_.
bool Variant::CheckType(InternalType expected) const {
  if (type_ == expected) return true;
  LogError("this->type_ == static_cast<InternalType>(type)");
  LogAssert("Expected Variant to be of type %s, but it was of type %s.",
            TypeName(expected), TypeName(type_));
  return false;
}

bool Variant::CheckString() const {
  if (is_string()) return true;
  LogError("is_string()");
  LogAssert("Expected Variant to be a String, but it was of type %s.",
            TypeName(type_));
  return false;
}

bool Variant::CheckBlob() const {
  if (is_blob()) return true;
  LogError("is_blob()");
  LogAssert("Expected Variant to be a Blob, but it was of type %s.",
            TypeName(type_));
  return false;
}

int64_t Variant::int64_value() const {
  return CheckType(kInternalTypeInt64) ? value_.int64_value : 0;
}

double Variant::double_value() const {
  return CheckType(kInternalTypeDouble) ? value_.double_value : 0.0;
}

bool Variant::bool_value() const {
  return CheckType(kInternalTypeBool) ? value_.bool_value : false;
}

const char* Variant::string_value() const {
  if (!CheckString()) return "";
  switch (type_) {
    case kInternalTypeStaticString:
      return value_.static_string_value;
    case kInternalTypeMutableString:
      return value_.mutable_string_value->c_str();
    default:
      // Only SmallString is left here, since CheckString passed.
      return value_.small_string;
  }
}

std::string_view Variant::string_view() const {
  // An owned string keeps its full length, zero bytes included; other kinds go through
  // string_value and end at the first zero.
  if (type_ == kInternalTypeMutableString) {
    return *value_.mutable_string_value;
  }
  return string_value();
}

const std::vector<Variant>& Variant::vector() const {
  if (!CheckType(kInternalTypeVector)) {
    // Allocated once and never freed; returned for every wrong-kind const call.
    static const std::vector<Variant>* const kEmpty = new std::vector<Variant>;
    return *kEmpty;
  }
  return *value_.vector_value;
}

std::vector<Variant>& Variant::vector() {
  if (!CheckType(kInternalTypeVector)) {
    // A scratch vector per thread, emptied for each wrong-kind call, so a
    // caller that goes on writing touches nothing shared.
    return ThreadScratch<std::vector<Variant>>();
  }
  return *value_.vector_value;
}

const std::map<Variant, Variant>& Variant::map() const {
  if (!CheckType(kInternalTypeMap)) {
    static const std::map<Variant, Variant>* const kEmpty =
        new std::map<Variant, Variant>;
    return *kEmpty;
  }
  return *value_.map_value;
}

std::map<Variant, Variant>& Variant::map() {
  if (!CheckType(kInternalTypeMap)) {
    return ThreadScratch<std::map<Variant, Variant>>();
  }
  return *value_.map_value;
}

const uint8_t* Variant::blob_data() const {
  // nullptr for a non-blob; an empty owned blob also has null data.
  return CheckBlob() ? value_.blob_value.data : nullptr;
}

size_t Variant::blob_size() const {
  return CheckBlob() ? value_.blob_value.size : 0;
}

Variant Variant::AsString() const {
  // Wide enough for "%.16f" of the largest double (309 digits + 17).
  char buffer[400];
  // Starts with ptr at buffer, so kinds with no text form (Null, vector, map, blob) give
  // std::string(buffer, buffer): a Variant holding "".
  std::to_chars_result result{buffer, std::errc()};
  switch (type_) {
    case kInternalTypeInt64:
      result =
          std::to_chars(buffer, buffer + sizeof(buffer), value_.int64_value);
      break;
    case kInternalTypeDouble:
      // to_chars, unlike printf, ignores the C locale's decimal point.
      result = std::to_chars(buffer, buffer + sizeof(buffer),
                             value_.double_value, std::chars_format::fixed, 16);
      break;
    case kInternalTypeBool:
      return Variant(value_.bool_value ? "true" : "false");
    case kInternalTypeStaticString:
    case kInternalTypeMutableString:
    case kInternalTypeSmallString:
      // A copy of the same kind; a static string's copy still points at the same text.
      return *this;
    default:
      break;
  }
  return Variant(std::string(buffer, result.ptr));
}

bool Variant::operator==(const Variant& other) const {
  // String kinds compare by content across kinds, so static "ab" equals inline "ab"; blobs
  // likewise below.
  if (is_string() && other.is_string()) {
    return string_view() == other.string_view();
  }
  if (is_blob() && other.is_blob()) {
    const size_t size = value_.blob_value.size;
    // Size 0 skips memcmp, since an empty blob's data may be null.
    return size == other.value_.blob_value.size &&
           (size == 0 || std::memcmp(value_.blob_value.data,
                                     other.value_.blob_value.data, size) == 0);
  }
  if (type_ != other.type_) return false;
  switch (type_) {
    case kInternalTypeNull:
      return true;
    case kInternalTypeInt64:
      return value_.int64_value == other.value_.int64_value;
    case kInternalTypeDouble:
      return value_.double_value == other.value_.double_value;
    case kInternalTypeBool:
      return value_.bool_value == other.value_.bool_value;
    case kInternalTypeVector:
      return *value_.vector_value == *other.value_.vector_value;
    case kInternalTypeMap: {
      const auto& a = *value_.map_value;
      const auto& b = *other.value_.map_value;
      // Sizes first, then pairs in key order, each needing both key and value equal.
      return a.size() == b.size() &&
             std::equal(a.begin(), a.end(), b.begin(),
                        [](const auto& x, const auto& y) {
                          return x.first == y.first && x.second == y.second;
                        });
    }
    default:
      return false;
  }
}

int Variant::Compare(const Variant& other) const {
  const int rank = Rank(*this);
  const int other_rank = Rank(other);
  // Kinds order by rank before any value is looked at.
  if (rank != other_rank) return rank < other_rank ? -1 : 1;
  switch (rank) {
    case kTypeInt64:
      return CompareValues(value_.int64_value, other.value_.int64_value);
    case kTypeDouble:
      return CompareValues(value_.double_value, other.value_.double_value);
    case kTypeBool:
      return CompareValues(value_.bool_value, other.value_.bool_value);
    case kTypeStaticString: {
      // Byte-wise, as memcmp would.
      const int c = string_view().compare(other.string_view());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case kTypeVector: {
      const auto& a = *value_.vector_value;
      const auto& b = *other.value_.vector_value;
      // Element by element, then length: [1, 2] against [1, 2, 3] finds the first two equal and
      // returns -1 because 2 < 3.
      const size_t n = std::min(a.size(), b.size());
      for (size_t i = 0; i < n; ++i) {
        const int c = a[i].Compare(b[i]);
        if (c != 0) return c;
      }
      return CompareValues(a.size(), b.size());
    }
    case kTypeMap: {
      const auto& a = *value_.map_value;
      const auto& b = *other.value_.map_value;
      // Pairs in key order, key before value; if one map runs out first, the smaller size sorts
      // first.
      for (auto x = a.begin(), y = b.begin(); x != a.end() && y != b.end();
           ++x, ++y) {
        int c = x->first.Compare(y->first);
        if (c == 0) c = x->second.Compare(y->second);
        if (c != 0) return c;
      }
      return CompareValues(a.size(), b.size());
    }
    case kTypeStaticBlob: {
      const size_t size = value_.blob_value.size;
      // Length decides before content: a 2-byte blob sorts before any 3-byte blob, whatever its
      // bytes.
      if (size != other.value_.blob_value.size) {
        return size < other.value_.blob_value.size ? -1 : 1;
      }
      if (size == 0) return 0;
      const int c = std::memcmp(value_.blob_value.data,
                                other.value_.blob_value.data, size);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:  // Null
      return 0;
  }
}

}  // namespace firebase
