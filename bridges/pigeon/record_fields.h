#ifndef BRIDGES_PIGEON_RECORD_FIELDS_H_
#define BRIDGES_PIGEON_RECORD_FIELDS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "bridges/pigeon/wire.h"
#include "platform/flutter/encodable_value.h"

namespace pigeon {

// Reads a record's fields out of its field list (position i is field i),
// in one of two modes:
//
// - Lenient: a position that holds a value of another type, null, or is
//   missing from a short list leaves the field as it is. For records whose
//   readers have always taken what they could (the core records).
// - Strict: the list must hold at least the record's field count; a null at
//   a required position or a value of another type at any position fails
//   the record. ok() tells whether it can be built.
//
// Either way nothing is read beyond the end of the list, and after a
// failure nothing more is read.
//
// Thread-safety: one reader per list; `fields` must outlive it.
class FieldReader {
 public:
  enum class Mode { kLenient, kStrict };

  FieldReader(const flutter::EncodableList& fields, size_t field_count,
              Mode mode)
      : fields_(fields),
        mode_(mode),
        ok_(mode == Mode::kLenient || fields.size() >= field_count) {}

  FieldReader(const FieldReader&) = delete;
  FieldReader& operator=(const FieldReader&) = delete;

  template <typename T>
  void Required(size_t position, T* field) {
    const flutter::EncodableValue* value = At(position);
    if (value == nullptr) return;
    if (std::optional<T> read = ReadAs<T>(*value)) {
      *field = std::move(*read);
    } else if (mode_ == Mode::kStrict) {
      ok_ = false;
    }
  }

  template <typename T>
  void Optional(size_t position, std::optional<T>* field) {
    const flutter::EncodableValue* value = At(position);
    if (value == nullptr || value->IsNull()) return;
    if (std::optional<T> read = ReadAs<T>(*value)) {
      *field = std::move(read);
    } else if (mode_ == Mode::kStrict) {
      ok_ = false;
    }
  }

  // An optional record-typed field, held as an owned pointer.
  template <typename T>
  void Optional(size_t position, std::unique_ptr<T>* field) {
    std::optional<T> read;
    Optional(position, &read);
    if (read) *field = std::make_unique<T>(std::move(*read));
  }

  bool ok() const { return ok_; }

 private:
  // The value at `position`; null when the list is too short (strict lists
  // were checked up front) or the record has already failed.
  const flutter::EncodableValue* At(size_t position) const {
    if (!ok_ || position >= fields_.size()) return nullptr;
    return &fields_[position];
  }

  const flutter::EncodableList& fields_;
  const Mode mode_;
  bool ok_;
};

}  // namespace pigeon

#endif  // BRIDGES_PIGEON_RECORD_FIELDS_H_
