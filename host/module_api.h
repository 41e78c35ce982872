// The run time's module services, module side: the one exported entry point and the class and method tables.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "host/abi.h"
#include "host/invoke_args.h"
#include "host/object.h"

namespace Orbimatix::Kernel::Runtime {

// A method as the host invokes it: `self` is the instance (ignored by static
// methods), `args` the caller's list, which the thunk checks and unpacks.
using MethodThunk = std::int32_t (*)(Object* self, ArgList& args);

struct MethodDescriptor {
  const char* name;
  MethodThunk invoke;
};

struct ClassDescriptor {
  const char* fullName;  // codec modules: kCodecClassName (host/codec_locator.h)
  Object* (*create)();
  void (*destroy)(Object*);
  const MethodDescriptor* methods;
  std::size_t methodCount;
};

// What a module's entry point returns. recordsVersion is the value of
// kRecordsVersion the module was compiled with: the host refuses the module
// when it differs from its own.
struct ModuleDescriptor {
  std::uint32_t recordsVersion;
  const char* description;
  const ClassDescriptor* classes;
  std::size_t classCount;
};

// The name of the one symbol a module exports.
inline constexpr const char* kModuleEntryName = "OrbimatixModuleEntry";
using ModuleEntry = const ModuleDescriptor* (*)(std::uint32_t hostRecordsVersion);

// ---- building method tables -------------------------------------------------

template <class T>
struct ArgCast;
template <class T>
struct ArgCast<T*> {
  static T* From(const Arg& a) { return a.As<T>(); }
};
template <>
struct ArgCast<std::int32_t> {
  static std::int32_t From(const Arg& a) { return a.AsInt32(); }
};
template <>
struct ArgCast<std::uint32_t> {
  static std::uint32_t From(const Arg& a) { return a.AsUInt32(); }
};

template <auto Fn>
struct Thunk;

// A free or static function.
template <class... P, std::int32_t (*Fn)(P...)>
struct Thunk<Fn> {
  static std::int32_t Call(Object*, ArgList& args) {
    if (args.size() != sizeof...(P))
      throw ArgumentError("expected " + std::to_string(sizeof...(P)) + " arguments, got " +
                          std::to_string(args.size()));
    return Unpack(args, std::index_sequence_for<P...>{});
  }
  template <std::size_t... I>
  static std::int32_t Unpack(ArgList& args, std::index_sequence<I...>) {
    return Fn(ArgCast<P>::From(args[I])...);
  }
};

// A member function of the instance's class.
template <class C, class... P, std::int32_t (C::*Fn)(P...)>
struct Thunk<Fn> {
  static std::int32_t Call(Object* self, ArgList& args) {
    C* target = dynamic_cast<C*>(self);
    if (target == nullptr) throw ArgumentError("instance of another class");
    if (args.size() != sizeof...(P))
      throw ArgumentError("expected " + std::to_string(sizeof...(P)) + " arguments, got " +
                          std::to_string(args.size()));
    return Unpack(target, args, std::index_sequence_for<P...>{});
  }
  template <std::size_t... I>
  static std::int32_t Unpack(C* target, ArgList& args, std::index_sequence<I...>) {
    return (target->*Fn)(ArgCast<P>::From(args[I])...);
  }
};

template <class C>
Object* CreateObject() {
  return new C();
}
template <class C>
void DestroyObject(Object* o) {
  delete static_cast<C*>(o);
}

}  // namespace Orbimatix::Kernel::Runtime

// Defines the module's one exported symbol. `descriptor` is a
// ModuleDescriptor with static storage.
#define ORB_DEFINE_MODULE(descriptor)                                                                  \
  extern "C" __attribute__((visibility("default"))) const ::Orbimatix::Kernel::Runtime::ModuleDescriptor* \
  OrbimatixModuleEntry(std::uint32_t) {                                                                \
    return &(descriptor);                                                                              \
  }
