#ifndef TESTING_VARIANT_PRINTER_H_
#define TESTING_VARIANT_PRINTER_H_

#include <ostream>

#include "firebase/util/variant.h"
#include "firebase/util/variant_json.h"

namespace firebase {

// Lets GoogleTest show a Variant as JSON text in failure messages (blobs,
// which JSON cannot hold, as their kind and size).
inline void PrintTo(const Variant& variant, std::ostream* os) {
  if (variant.is_blob()) {
    *os << Variant::TypeName(variant.internal_type()) << "("
        << variant.blob_size() << " bytes)";
    return;
  }
  *os << VariantToJson(variant);
}

}  // namespace firebase

#endif  // TESTING_VARIANT_PRINTER_H_
