#ifndef FIREBASE_UTIL_VARIANT_JSON_H_
#define FIREBASE_UTIL_VARIANT_JSON_H_

#include <string>

#include "firebase/util/variant.h"

namespace firebase {

// Parses JSON text (as the FlatBuffers parser accepts it, which is lenient:
// unquoted keys, trailing commas) into a Variant: objects become maps with
// string keys, arrays vectors, integers Int64, other numbers Double. A null
// pointer, text that does not parse, or nesting deeper than the parser's
// limit (64) gives Null. Thread-safe.
Variant JsonToVariant(const char* json);

// Writes a Variant as JSON text: compact, or with `pretty` one element per
// line indented by two blanks. Map keys are written as their AsString()
// text, in map order. Strings are escaped with \u (surrogate pairs beyond
// U+FFFF) for non-ASCII and \x for bytes that are not UTF-8. A blob, or a
// map key that is not a number, boolean or string, is logged at error
// level and gives "". Thread-safe.
std::string VariantToJson(const Variant& variant, bool pretty = false);

// The member `name` of a JSON object read by JsonToVariant, or null when
// `object` is not a map or has no such member. Thread-safe.
const Variant* JsonMember(const Variant& object, const char* name);

// The text of that member, or "" when it is missing or not a string.
// Thread-safe.
std::string JsonStringMember(const Variant& object, const char* name);

}  // namespace firebase

#endif  // FIREBASE_UTIL_VARIANT_JSON_H_
