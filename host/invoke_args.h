// Argument lists for late-bound invocation: references as typed pointers, int32 and uint32 as values.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "host/abi.h"
#include "host/object.h"

namespace Orbimatix::Kernel::Runtime {

// Raised by the module services. They derive from std::runtime_error and
// carry default visibility, so a catch in any module sees them.
class ORB_HOST_API ModuleLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~ModuleLoadError() override;
};
class ORB_HOST_API MissingMethodError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~MissingMethodError() override;
};
class ORB_HOST_API ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~ArgumentError() override;
};

// One entry of an argument list. A reference keeps the static type it was
// made with; the callee's parameter must have exactly that type, except that
// a parameter of type Object* takes any reference to an Object-derived type.
// A callee's changes through a reference are seen by the caller.
class ORB_HOST_API Arg {
 public:
  enum class Kind : std::uint8_t { Ref, Int32, UInt32 };

  template <class T>
  static Arg Ref(T* p) {
    Arg a(Kind::Ref);
    a.type_ = &typeid(T);
    a.ptr_ = const_cast<void*>(static_cast<const void*>(p));
    if constexpr (std::is_base_of_v<Object, T>) a.object_ = const_cast<Object*>(static_cast<const Object*>(p));
    a.isObject_ = std::is_base_of_v<Object, T>;
    return a;
  }
  static Arg Int32(std::int32_t v) {
    Arg a(Kind::Int32);
    a.i32_ = v;
    return a;
  }
  static Arg UInt32(std::uint32_t v) {
    Arg a(Kind::UInt32);
    a.u32_ = v;
    return a;
  }

  Kind kind() const { return kind_; }

  template <class T>
  T* As() const {
    if (kind_ != Kind::Ref) throw ArgumentError(std::string("expected a reference to ") + typeid(T).name());
    if constexpr (std::is_same_v<T, Object>) {
      if (ptr_ != nullptr && !isObject_) throw ArgumentError("expected an object reference");
      return object_;
    } else {
      if (*type_ != typeid(T))
        throw ArgumentError(std::string("expected a reference to ") + typeid(T).name() + ", got " + type_->name());
      return static_cast<T*>(ptr_);
    }
  }
  std::int32_t AsInt32() const {
    if (kind_ != Kind::Int32) throw ArgumentError("expected an int32 value");
    return i32_;
  }
  std::uint32_t AsUInt32() const {
    if (kind_ != Kind::UInt32) throw ArgumentError("expected a uint32 value");
    return u32_;
  }

 private:
  explicit Arg(Kind k) : kind_(k) {}
  Kind kind_;
  bool isObject_ = false;
  const std::type_info* type_ = nullptr;
  void* ptr_ = nullptr;
  Object* object_ = nullptr;
  std::int32_t i32_ = 0;
  std::uint32_t u32_ = 0;
};

using ArgList = std::vector<Arg>;

// The entry for a value of a parameter's own type: the inverse of the
// unpacking in module_api.h.
template <class T>
Arg ArgOf(T* reference) {
  return Arg::Ref(reference);
}
inline Arg ArgOf(std::int32_t value) { return Arg::Int32(value); }
inline Arg ArgOf(std::uint32_t value) { return Arg::UInt32(value); }

}  // namespace Orbimatix::Kernel::Runtime
