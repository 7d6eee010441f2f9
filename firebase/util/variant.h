#ifndef FIREBASE_UTIL_VARIANT_H_
#define FIREBASE_UTIL_VARIANT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace firebase {

// A dynamically typed value: null, 64-bit integer, double, boolean, string,
// vector of variants, map from variant to variant, or blob of bytes.
//
// Strings come in three kinds that behave alike: text of at most 15 bytes
// is kept inline (small string), longer text is owned (mutable string), and
// FromStaticString() refers to text that outlives the variant without
// copying it. Blobs come as owned bytes or as a static reference. Copies
// are deep for everything owned.
//
// Reading a value of the wrong kind is a programming error reported through
// LogAssert (fatal under the default log sink); where the sink lets the
// program go on, the reader answers a harmless default (0, false, "",
// nullptr or an empty container).
//
// Thread-safety: like a std::string: const use from several threads is
// safe, anything else needs outside locking.
class Variant {
 public:
  // The kinds users see; a small string reports kTypeMutableString.
  enum Type {
    kTypeNull = 0,
    kTypeInt64 = 1,
    kTypeDouble = 2,
    kTypeBool = 3,
    kTypeStaticString = 4,
    kTypeMutableString = 5,
    kTypeVector = 6,
    kTypeMap = 7,
    kTypeStaticBlob = 8,
    kTypeMutableBlob = 9,
  };

  // The kinds as stored; the values match Type, plus the small string.
  enum InternalType {
    kInternalTypeNull = kTypeNull,
    kInternalTypeInt64 = kTypeInt64,
    kInternalTypeDouble = kTypeDouble,
    kInternalTypeBool = kTypeBool,
    kInternalTypeStaticString = kTypeStaticString,
    kInternalTypeMutableString = kTypeMutableString,
    kInternalTypeVector = kTypeVector,
    kInternalTypeMap = kTypeMap,
    kInternalTypeStaticBlob = kTypeStaticBlob,
    kInternalTypeMutableBlob = kTypeMutableBlob,
    kInternalTypeSmallString = 10,
  };
  static constexpr int num_variant_types = 11;

  // The longest text stored inline.
  static constexpr size_t kMaxSmallStringSize = 15;

  Variant() : type_(kInternalTypeNull) { value_.int64_value = 0; }

  // The value constructors are implicit on purpose, so that values read
  // naturally: Variant v = 5; std::vector<Variant>{1, "a", true}.
  //
  // Any integer type but bool becomes an Int64 (uint64_t values above
  // INT64_MAX wrap, as a cast would).
  template <typename T,
            typename std::enable_if<std::is_integral<T>::value &&
                                        !std::is_same<T, bool>::value,
                                    int>::type = 0>
  Variant(T value) : type_(kInternalTypeInt64) {
    value_.int64_value = static_cast<int64_t>(value);
  }
  Variant(double value) : type_(kInternalTypeDouble) {
    value_.double_value = value;
  }
  Variant(bool value) : type_(kInternalTypeBool) {
    value_.int64_value = 0;
    value_.bool_value = value;
  }
  // Copies the text (small or mutable string); a null pointer gives Null.
  Variant(const char* text);
  Variant(const std::string& text);
  Variant(const std::vector<Variant>& vector);
  Variant(std::vector<Variant>&& vector);
  Variant(const std::map<Variant, Variant>& map);
  Variant(std::map<Variant, Variant>&& map);

  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { Clear(); }

  static Variant Null() { return Variant(); }
  static Variant EmptyVector() { return Variant(std::vector<Variant>()); }
  static Variant EmptyMap() { return Variant(std::map<Variant, Variant>()); }
  static Variant FromInt64(int64_t value) { return Variant(value); }
  static Variant FromDouble(double value) { return Variant(value); }
  static Variant FromBool(bool value) { return Variant(value); }
  // Refers to `text` without copying it: the text must outlive every copy
  // of the variant (a literal, typically).
  static Variant FromStaticString(const char* text);
  static Variant FromMutableString(const std::string& text) {
    return Variant(text);
  }
  // Refers to the bytes without copying them; they must outlive the
  // variant and its copies.
  static Variant FromStaticBlob(const void* data, size_t size);
  // Copies the bytes.
  static Variant FromMutableBlob(const void* data, size_t size);

  Type type() const {
    return type_ == kInternalTypeSmallString ? kTypeMutableString
                                             : static_cast<Type>(type_);
  }
  InternalType internal_type() const { return type_; }

  bool is_null() const { return type_ == kInternalTypeNull; }
  bool is_int64() const { return type_ == kInternalTypeInt64; }
  bool is_double() const { return type_ == kInternalTypeDouble; }
  bool is_bool() const { return type_ == kInternalTypeBool; }
  bool is_numeric() const { return is_int64() || is_double(); }
  bool is_string() const {
    return type_ == kInternalTypeStaticString ||
           type_ == kInternalTypeMutableString ||
           type_ == kInternalTypeSmallString;
  }
  bool is_static_string() const { return type_ == kInternalTypeStaticString; }
  bool is_mutable_string() const { return type() == kTypeMutableString; }
  bool is_vector() const { return type_ == kInternalTypeVector; }
  bool is_map() const { return type_ == kInternalTypeMap; }
  bool is_blob() const {
    return type_ == kInternalTypeStaticBlob ||
           type_ == kInternalTypeMutableBlob;
  }
  bool is_static_blob() const { return type_ == kInternalTypeStaticBlob; }
  bool is_mutable_blob() const { return type_ == kInternalTypeMutableBlob; }
  // Null, numbers, booleans and strings: what may serve as a JSON map key.
  bool is_fundamental_type() const {
    return is_null() || is_numeric() || is_bool() || is_string();
  }
  bool is_container_type() const { return is_vector() || is_map(); }

  int64_t int64_value() const;
  double double_value() const;
  bool bool_value() const;
  // The text of any string kind, zero-terminated.
  const char* string_value() const;
  // The same text with its length: a mutable string may hold zero bytes.
  std::string_view string_view() const;
  const std::vector<Variant>& vector() const;
  std::vector<Variant>& vector();
  const std::map<Variant, Variant>& map() const;
  std::map<Variant, Variant>& map();
  const uint8_t* blob_data() const;
  size_t blob_size() const;

  // A string variant: Int64 in decimal, Double with 16 decimals ("%.16f"),
  // Bool as "true"/"false", strings unchanged, anything else "".
  Variant AsString() const;

  // The display name of a kind ("Null", "Int64", ..., "SmallString").
  static const char* TypeName(int type);

  // Kinds must match, except that the string kinds compare by text with one
  // another and the blob kinds by size and bytes. A NaN equals nothing.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }
  // Orders by kind first (all strings rank as StaticString, all blobs as
  // StaticBlob), then by value; containers lexicographically.
  bool operator<(const Variant& other) const { return Compare(other) < 0; }
  bool operator>(const Variant& other) const { return Compare(other) > 0; }
  bool operator<=(const Variant& other) const { return Compare(other) <= 0; }
  bool operator>=(const Variant& other) const { return Compare(other) >= 0; }

 private:
  void Clear();
  void CopyFrom(const Variant& other);
  void SetString(const char* text, size_t size);
  // Reports a read of the wrong kind; true when the kind is `expected`.
  bool CheckType(InternalType expected) const;
  bool CheckString() const;
  bool CheckBlob() const;
  int Compare(const Variant& other) const;

  InternalType type_;
  union Value {
    int64_t int64_value;
    double double_value;
    bool bool_value;
    const char* static_string_value;
    std::string* mutable_string_value;
    std::vector<Variant>* vector_value;
    std::map<Variant, Variant>* map_value;
    struct {
      const uint8_t* data;  // Owned (new[]) for a mutable blob.
      size_t size;
    } blob_value;
    char small_string[kMaxSmallStringSize + 1];
  } value_;
};

}  // namespace firebase

#endif  // FIREBASE_UTIL_VARIANT_H_
