#pragma once
// Loading a shared library and finding a function in it.

namespace qx::utils {

using ModuleHandle = void*;

// dlopen of the name (resolved now, symbols kept local); null when it cannot be loaded.
ModuleHandle load_library(const char* name);
// true when the library was released.
bool free_library(ModuleHandle module);
// null when the module or the symbol is missing.
void* get_proc_address(ModuleHandle module, const char* function_name);

}  // namespace qx::utils
