// What a host service below the handler gives back: its value, or why there is none, as an errno
// value (never 0 for a failure) and, where the code alone would not tell a person enough, a text
// (UTF-8). Exceptions are kept for the failures that go up to the handler (platform_error.h).
#pragma once

#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace ravelko {

struct Failure {
  Failure() = default;
  explicit Failure(int errorCode, std::string why = {}) : error(errorCode), text(std::move(why)) {}
  int error = 0;     // errno-style
  std::string text;  // empty when the code says it all
  bool operator==(const Failure&) const = default;
};

// A failure always has a code: one made without (a text only) counts as EIO.
inline Failure Normal(Failure failure) {
  if (failure.error == 0) failure.error = EIO;
  return failure;
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                      // NOLINT(google-explicit-constructor)
  Result(Failure failure) : failure_(Normal(std::move(failure))) {}  // NOLINT(google-explicit-constructor)

  bool ok() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  // 0 when there is a value.
  int error() const noexcept { return ok() ? 0 : failure_.error; }
  const Failure& failure() const noexcept { return failure_; }

  // Only when ok(): asking a failure for its value is a fault of the caller's.
  T& value() & { return Checked(); }
  const T& value() const& { return const_cast<Result*>(this)->Checked(); }
  T&& value() && { return std::move(Checked()); }
  T* operator->() { return &Checked(); }
  const T* operator->() const { return &const_cast<Result*>(this)->Checked(); }
  T& operator*() & { return Checked(); }
  const T& operator*() const& { return const_cast<Result*>(this)->Checked(); }

 private:
  T& Checked() {
    if (!value_) std::terminate();
    return *value_;
  }
  std::optional<T> value_;
  Failure failure_;
};

// A call that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(Normal(std::move(failure))) {}  // NOLINT(google-explicit-constructor)
  bool ok() const noexcept { return failure_.error == 0; }
  explicit operator bool() const noexcept { return ok(); }
  int error() const noexcept { return failure_.error; }
  const Failure& failure() const noexcept { return failure_; }

 private:
  Failure failure_;
};

}  // namespace ravelko
