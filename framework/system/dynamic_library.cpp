#include "framework/system/dynamic_library.h"

#include <dlfcn.h>

namespace qx::utils {

ModuleHandle load_library(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

bool free_library(ModuleHandle module) { return module != nullptr && ::dlclose(module) == 0; }

void* get_proc_address(ModuleHandle module, const char* function_name) {
  if (module == nullptr || function_name == nullptr) return nullptr;
  return ::dlsym(module, function_name);
}

}  // namespace qx::utils
