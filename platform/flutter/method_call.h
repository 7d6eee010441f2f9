#ifndef PLATFORM_FLUTTER_METHOD_CALL_H_
#define PLATFORM_FLUTTER_METHOD_CALL_H_

#include <memory>
#include <string>
#include <utility>

namespace flutter {

// A method name and its arguments (null when there are none), as a method
// codec carries them.
//
// Thread-safety: a plain value; not copyable, movable.
template <typename T>
class MethodCall {
 public:
  MethodCall(const std::string& method_name, std::unique_ptr<T> arguments)
      : method_name_(method_name), arguments_(std::move(arguments)) {}

  MethodCall(const MethodCall&) = delete;
  MethodCall& operator=(const MethodCall&) = delete;
  MethodCall(MethodCall&&) = default;
  MethodCall& operator=(MethodCall&&) = default;

  const std::string& method_name() const { return method_name_; }
  const T* arguments() const { return arguments_.get(); }

 private:
  std::string method_name_;
  std::unique_ptr<T> arguments_;
};

}  // namespace flutter

#endif  // PLATFORM_FLUTTER_METHOD_CALL_H_
