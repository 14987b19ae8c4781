// Reads from the registry store: repeated reads reuse the parsed file while it is unchanged, so a
// read costs a stat and a walk, not a parse. The write shows the full cost of a locked, synced
// replace of the file.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "framework/settings/reg_edit.h"

namespace {

struct Store {
  Store() {
    char base[] = "/tmp/palvo-regbench-XXXXXX";
    folder = ::mkdtemp(base);
    ::setenv("PALVO_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
    RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo\\Bench", true);
    for (int i = 0; i < 500; ++i) key.write_string(L"value" + std::to_wstring(i), std::wstring(40, L'v'));
  }
  ~Store() {
    ::unlink((folder + "/registry/HKCU.json").c_str());
    ::unlink((folder + "/registry/HKCU.json.lock").c_str());
    ::rmdir((folder + "/registry").c_str());
    ::rmdir(folder.c_str());
  }
  std::string folder;
};

Store& store() {
  static Store s;
  return s;
}

void BM_ReadStringFromA500ValueKey(benchmark::State& state) {
  store();
  ReadRegEdit key(HKEY_CURRENT_USER, L"software\\palvo\\bench");
  for (auto _ : state) benchmark::DoNotOptimize(key.get_string(L"VALUE250"));
}
BENCHMARK(BM_ReadStringFromA500ValueKey);

void BM_WriteDwordToA500ValueKey(benchmark::State& state) {
  store();
  RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo\\Bench", true);
  uint32_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(key.write_dword(L"counter", ++n));
}
BENCHMARK(BM_WriteDwordToA500ValueKey)->Iterations(50);

}  // namespace
