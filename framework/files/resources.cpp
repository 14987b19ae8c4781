#include "framework/files/resources.h"

#include <climits>
#include <mutex>
#include <vector>

#include "framework/text/text_convert.h"

namespace qx::utils {
namespace {

struct ModuleResources {
  std::string module;
  const ResourceEntry* table;
  size_t count;
};

std::mutex& registry_lock() {
  static std::mutex lock;
  return lock;
}

std::vector<ModuleResources>& registry() {
  static std::vector<ModuleResources> modules;
  return modules;
}

bool find_resource(const std::string& module, uint16_t id, const std::string& type, ResourceEntry& found) {
  std::lock_guard<std::mutex> hold(registry_lock());
  for (const ModuleResources& m : registry()) {
    if (compare_nocase(m.module.c_str(), module.c_str()) != 0) continue;
    for (size_t i = 0; i < m.count; ++i) {
      const ResourceEntry& e = m.table[i];
      if (e.id == id && e.type != nullptr && compare_nocase(e.type, type.c_str()) == 0) {
        found = e;
        return true;
      }
    }
    return false;
  }
  return false;
}

}  // namespace

void register_resources(const std::string& module, const ResourceEntry* table, size_t count) {
  std::lock_guard<std::mutex> hold(registry_lock());
  for (ModuleResources& m : registry()) {
    if (compare_nocase(m.module.c_str(), module.c_str()) == 0) {
      m.table = table;
      m.count = count;
      return;
    }
  }
  registry().push_back({module, table, count});
}

int load_resource(qx::common::Buffer* out, uint16_t id, const std::string& module, const std::string& type) {
  ResourceEntry entry{};
  if (!find_resource(module, id, type, entry)) return -1;
  if (entry.size == 0 || entry.data == nullptr || entry.size > static_cast<size_t>(INT_MAX)) return -1;
  if (out == nullptr) return static_cast<int>(entry.size);
  const auto size = static_cast<uint32_t>(entry.size);
  if (out->append(entry.data, size) != size || out->size() == 0) return -1;
  return static_cast<int>(entry.size);
}

}  // namespace qx::utils
