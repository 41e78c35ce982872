// Module services: dlopen with local binding, the version handshake, instances and invocation by name.
// SPDX-License-Identifier: MIT
#include "host/module.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "host/module_api.h"

namespace Orbimatix::Kernel::Runtime {

class ModuleAccess {
 public:
  static std::shared_ptr<Module> Open(const std::string& name, const std::string& shown) {
    // RTLD_LOCAL: the module's symbols never serve another module.
    // RTLD_NODELETE: a module stays mapped, so threads and statics it made
    // outlive the last instance safely.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
      const char* why = dlerror();
      throw ModuleLoadError("cannot load module " + shown + ": " + (why != nullptr ? why : "unknown error"));
    }
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntryName));
    if (entry == nullptr) {
      dlclose(handle);
      throw ModuleLoadError("module " + shown + " has no entry point");
    }
    const ModuleDescriptor* descriptor = entry(kRecordsVersion);
    if (descriptor == nullptr || descriptor->recordsVersion != kRecordsVersion) {
      const std::uint32_t theirs = descriptor == nullptr ? 0 : descriptor->recordsVersion;
      dlclose(handle);
      throw ModuleLoadError("module " + shown + " was built against records version " + std::to_string(theirs) +
                            ", this host has " + std::to_string(kRecordsVersion));
    }
    std::shared_ptr<Module> module(new Module());
    module->handle_ = handle;
    module->descriptor_ = descriptor;
    module->path_ = shown;
    return module;
  }

  static std::shared_ptr<Instance> Create(const std::shared_ptr<Module>& module, const std::string& className) {
    const ModuleDescriptor* d = module->descriptor_;
    for (std::size_t i = 0; i < d->classCount; ++i) {
      const ClassDescriptor& c = d->classes[i];
      if (className != c.fullName) continue;
      std::shared_ptr<Instance> instance(new Instance());
      instance->module_ = module;
      instance->class_ = &c;
      instance->className_ = className;
      instance->object_ = c.create();
      return instance;
    }
    return nullptr;
  }

  static std::int32_t Call(Instance& instance, const std::string& method, ArgList& args) {
    const ClassDescriptor* c = instance.class_;
    for (std::size_t i = 0; i < c->methodCount; ++i)
      if (method == c->methods[i].name) return c->methods[i].invoke(instance.object_, args);
    throw MissingMethodError("class " + instance.className_ + " has no method " + method);
  }

  static void Destroy(Instance& instance) {
    if (instance.object_ != nullptr) instance.class_->destroy(instance.object_);
  }
  static void Close(Module& module) {
    if (module.handle_ != nullptr) dlclose(module.handle_);
  }
  static const ModuleDescriptor* Descriptor(const Module& m) { return m.descriptor_; }
};

Module::~Module() { ModuleAccess::Close(*this); }
std::string Module::Description() const {
  const char* d = ModuleAccess::Descriptor(*this)->description;
  return d != nullptr ? d : "";
}
std::uint32_t Module::RecordsVersion() const { return ModuleAccess::Descriptor(*this)->recordsVersion; }

Instance::~Instance() { ModuleAccess::Destroy(*this); }
const std::string& Instance::ClassName() const { return className_; }

namespace {

// The modules loaded from each location. The system loader keeps them
// mapped (RTLD_NODELETE) and answers a second dlopen of a location with the
// object it has, but under its one process-wide lock, and so does dlclose:
// the codec's bridge locates the fax coder at every load and save, so each
// conversion of a batch took that lock twice, its 15 workers queueing there
// whenever a holder was descheduled. A location that failed is not kept: a
// module placed there later loads.
class LoadedModules {
 public:
  std::shared_ptr<Module> Find(const std::string& location) {
    std::shared_lock lock(mutex_);
    const auto found = modules_.find(location);
    return found == modules_.end() ? nullptr : found->second;
  }
  // The module kept for the location: `loaded`, or the one another thread kept first.
  std::shared_ptr<Module> Keep(const std::string& location, std::shared_ptr<Module> loaded) {
    std::unique_lock lock(mutex_);
    return modules_.emplace(location, std::move(loaded)).first->second;
  }

 private:
  std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Module>> modules_;
};

LoadedModules& Loaded() {
  static LoadedModules modules;
  return modules;
}

}  // namespace

std::shared_ptr<Module> LoadModuleFrom(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath[0] != '/')
    throw ModuleLoadError("module location is not an absolute path: " + absolutePath);
  if (std::shared_ptr<Module> known = Loaded().Find(absolutePath)) return known;
  return Loaded().Keep(absolutePath, ModuleAccess::Open(absolutePath, absolutePath));
}

std::shared_ptr<Module> BindModule(const std::string& partialName) {
  if (partialName.empty() || partialName.find('/') != std::string::npos)
    throw ModuleLoadError("not a partial module name: " + partialName);
  return ModuleAccess::Open(partialName, partialName);
}

std::shared_ptr<Instance> CreateInstance(const std::shared_ptr<Module>& module, const std::string& className) {
  if (!module) return nullptr;
  return ModuleAccess::Create(module, className);
}

std::int32_t Invoke(Instance& instance, const std::string& method, ArgList& args) {
  return ModuleAccess::Call(instance, method, args);
}

}  // namespace Orbimatix::Kernel::Runtime
