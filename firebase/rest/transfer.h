#ifndef FIREBASE_REST_TRANSFER_H_
#define FIREBASE_REST_TRANSFER_H_

namespace firebase {
namespace rest {

// One side of an HTTP exchange. The transport calls exactly one of the two
// operations on each side when the exchange ends.
class Transfer {
 public:
  virtual ~Transfer() = default;

  virtual void MarkCompleted() = 0;
  virtual void MarkFailed() = 0;
};

}  // namespace rest
}  // namespace firebase

#endif  // FIREBASE_REST_TRANSFER_H_
