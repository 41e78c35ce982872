// The run time's module services, host side: load or bind a module, create an instance, invoke by name.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/abi.h"
#include "host/invoke_args.h"
#include "host/object.h"

namespace Orbimatix::Kernel::Runtime {

struct ModuleDescriptor;
struct ClassDescriptor;

// A loaded module. Modules are loaded with local symbol binding, so that two
// modules' same-named classes never bind to each other's code, and are kept
// mapped until the process ends (their threads and statics stay valid).
class ORB_HOST_API Module {
 public:
  ~Module();
  const std::string& Path() const { return path_; }
  // The module's own description ("CALS Codec").
  std::string Description() const;
  std::uint32_t RecordsVersion() const;

 private:
  friend class ModuleAccess;
  Module() = default;
  void* handle_ = nullptr;
  const ModuleDescriptor* descriptor_ = nullptr;
  std::string path_;
};

// An instance of a module's class. It keeps its module alive.
class ORB_HOST_API Instance {
 public:
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  Object* Get() const { return object_; }
  const std::string& ClassName() const;
  const std::shared_ptr<Module>& Owner() const { return module_; }

 private:
  friend class ModuleAccess;
  Instance() = default;
  std::shared_ptr<Module> module_;
  const ClassDescriptor* class_ = nullptr;
  Object* object_ = nullptr;
  std::string className_;
};

// Loads the module at an absolute file location; a location loaded before
// gives the module loaded then. Throws ModuleLoadError when there is no
// loadable module there, when it has no entry point, or when it was built
// against another records version than this host.
ORB_HOST_API std::shared_ptr<Module> LoadModuleFrom(const std::string& absolutePath);

// Binds a module by a partial (bare) name through the system loader's search
// path (LD_LIBRARY_PATH, the loader cache, the system directories). Throws as
// LoadModuleFrom does; a name with a slash is refused.
ORB_HOST_API std::shared_ptr<Module> BindModule(const std::string& partialName);

// An instance of the class of that full name (codec modules: kCodecClassName),
// or null when the module has no such class.
ORB_HOST_API std::shared_ptr<Instance> CreateInstance(const std::shared_ptr<Module>& module,
                                                     const std::string& className);

// Invokes the instance's public method of that name with the argument list
// and returns its int32 result. Throws MissingMethodError when there is no
// such method and ArgumentError when the list does not fit its parameters;
// an exception raised inside the method passes through unchanged.
ORB_HOST_API std::int32_t Invoke(Instance& instance, const std::string& method, ArgList& args);

}  // namespace Orbimatix::Kernel::Runtime
