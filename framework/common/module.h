#pragma once
// Lifecycle base of the framework's long-lived services, and the optional registry of live modules.

#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

namespace qx::common {

class Module {
 public:
  enum State {
    INITIALIZING = 0,
    INITIALIZED = 1,
    STARTING = 2,
    STARTED = 3,
    RUNNING = 4,
    STOPPING = 5,
    STOPPED = 6,
    FINISHING = 7,
    FINISHED = 8,
  };

  Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module();

  virtual int init(int arg, void* data);
  virtual int fini();
  virtual int start();
  virtual int stop(int flags);
  virtual int run();
  virtual int reserved();
  virtual void set_name(const char* name);
  virtual const char* name() const;
  virtual int state() const;
  virtual void set_state(int state);
  virtual int type() const;
  virtual void set_type(int type);
  virtual int size() const;
  virtual std::ostream& dump(std::ostream& out, int detail);
  virtual std::string status(int detail);

  // The printed name of a state, tabs included ("Unknown" outside 0..8).
  static const char* state_name(int state);

 private:
  int state_ = FINISHED;
  int type_ = 0;
  std::string name_;
};

// Keeps the set of live modules while installed; the system installs none.
class ModuleManager {
 public:
  void add(Module* module);
  void remove(Module* module);
  std::ostream& dump(std::ostream& out, const char* name, int detail);

  size_t module_count() const;
  unsigned finished_by_name(const std::string& name) const;
  unsigned finished_by_type(int type) const;

 private:
  mutable std::recursive_mutex lock_;
  std::set<Module*> modules_;
  std::map<std::string, unsigned> finished_by_name_;
  std::map<int, unsigned> finished_by_type_;
};

// The process-wide registry pointer: null unless a test installs one.
ModuleManager* module_manager();
void install_module_manager(ModuleManager* manager);

// Writes the registry's table, or the "not useable" line when none is installed.
std::ostream& dump_modules(std::ostream& out, const char* name, int detail);

}  // namespace qx::common
