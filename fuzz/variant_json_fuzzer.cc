// JsonToVariant on arbitrary bytes, then VariantToJson (compact and
// pretty) and JsonToVariant again: nothing may crash, JSON that parsed must
// be written, and what is written must parse back to the same value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "firebase/base/log.h"
#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace {

using firebase::Variant;

// Equality up to what JSON text cannot carry: a Double without a fraction
// is written like an integer and reads back as Int64, and a NaN is still a
// NaN though it equals nothing.
bool SameValue(const Variant& a, const Variant& b) {
  if (a.is_double() && b.is_int64()) {
    return a.double_value() == static_cast<double>(b.int64_value());
  }
  if (a.is_double() && b.is_double() && std::isnan(a.double_value())) {
    return std::isnan(b.double_value());
  }
  if (a.is_vector() && b.is_vector()) {
    if (a.vector().size() != b.vector().size()) return false;
    for (size_t i = 0; i < a.vector().size(); ++i) {
      if (!SameValue(a.vector()[i], b.vector()[i])) return false;
    }
    return true;
  }
  if (a.is_map() && b.is_map()) {
    if (a.map().size() != b.map().size()) return false;
    for (auto x = a.map().begin(), y = b.map().begin(); x != a.map().end();
         ++x, ++y) {
      if (x->first != y->first || !SameValue(x->second, y->second)) {
        return false;
      }
    }
    return true;
  }
  return a == b;
}

void Fail(const char* what, const std::string& json) {
  std::fprintf(stderr, "%s\n%s\n", what, json.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    // Parse errors are expected here; only a broken invariant matters.
    firebase::SetLogLevel(firebase::kLogLevelAssert);
    return true;
  }();
  (void)quiet;

  // The parser reads zero-terminated text, so it stops at a zero byte.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Variant first = firebase::JsonToVariant(text.c_str());
  for (bool pretty : {false, true}) {
    const std::string json = firebase::VariantToJson(first, pretty);
    // JSON never yields blobs or non-string keys, so writing cannot fail.
    if (json.empty()) Fail("parsed JSON could not be written", text);
    const Variant second = firebase::JsonToVariant(json.c_str());
    if (!SameValue(first, second))
      Fail("written JSON reads back different", json);
  }
  return 0;
}
