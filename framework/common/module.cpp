#include "framework/common/module.h"

#include <atomic>

namespace qx::common {
namespace {
std::atomic<ModuleManager*> g_registry{nullptr};
}

ModuleManager* module_manager() { return g_registry.load(); }
void install_module_manager(ModuleManager* manager) { g_registry.store(manager); }

Module::Module() {
  if (ModuleManager* registry = module_manager()) registry->add(this);
}

Module::~Module() {
  if (ModuleManager* registry = module_manager()) registry->remove(this);
}

int Module::init(int, void*) { return 0; }
int Module::fini() { return 0; }
int Module::start() { return 0; }
int Module::stop(int) { return 0; }
int Module::run() { return 0; }
int Module::reserved() { return 0; }
void Module::set_name(const char* name) { name_ = name; }
const char* Module::name() const { return name_.c_str(); }
int Module::state() const { return state_; }
void Module::set_state(int state) { state_ = state; }
int Module::type() const { return type_; }
void Module::set_type(int type) { type_ = type; }
int Module::size() const { return static_cast<int>(sizeof(Module)); }
std::ostream& Module::dump(std::ostream& out, int detail) { return out << status(detail); }
std::string Module::status(int) { return std::string(); }

const char* Module::state_name(int state) {
  static const char* const names[] = {
      "INITIALIZING", "INITIALIZED\t", "STARTING\t", "STARTED\t\t", "RUNNING\t\t",
      "STOPPING\t",   "STOPPED\t\t",   "FINISHING\t", "FINISHED\t",
  };
  if (state < 0 || state > FINISHED) return "Unknown";
  return names[state];
}

void ModuleManager::add(Module* module) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  modules_.insert(module);
}

void ModuleManager::remove(Module* module) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ++finished_by_name_[module->name()];
  ++finished_by_type_[module->type()];
  modules_.erase(module);
}

std::ostream& ModuleManager::dump(std::ostream& out, const char* name, int detail) {
  if (name != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (Module* module : modules_) {
      if (std::string(module->name()) == name) {
        module->dump(out, detail);
        break;
      }
    }
    return out;
  }
  out << "current active modules:\n";
  out << "\tIndex\tName\t\tState\t\tType\tAddress\t\tSize\n\n";
  std::lock_guard<std::recursive_mutex> guard(lock_);
  int index = 1;
  for (Module* module : modules_) {
    out << '\t' << index++ << '\t' << module->name() << "\t\t" << Module::state_name(module->state())
        << "\t\t" << module->type() << '\t' << static_cast<const void*>(module) << '\t' << module->size()
        << '\n';
  }
  return out;
}

size_t ModuleManager::module_count() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return modules_.size();
}

unsigned ModuleManager::finished_by_name(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = finished_by_name_.find(name);
  return it == finished_by_name_.end() ? 0 : it->second;
}

unsigned ModuleManager::finished_by_type(int type) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = finished_by_type_.find(type);
  return it == finished_by_type_.end() ? 0 : it->second;
}

std::ostream& dump_modules(std::ostream& out, const char* name, int detail) {
  ModuleManager* registry = module_manager();
  if (registry == nullptr) return out << "module manager is not useable.\n\n";
  return registry->dump(out, name, detail);
}

}  // namespace qx::common
