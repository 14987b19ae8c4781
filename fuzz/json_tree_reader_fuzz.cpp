// Hostile replies and paths through parse, descend, the iteration and every getter.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/text/json_tree_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string path = input.ConsumeRandomLengthString(32);
  const std::string second = input.ConsumeRandomLengthString(32);
  const std::string reply = input.ConsumeRemainingBytesAsString();
  qx::utils::JsonTreeReader reader;
  reader.parse(reply);
  volatile int64_t sink = reader.get_bool(path) + reader.get_int(path) + reader.get_int64(second);
  for (const auto& descent : {std::vector<std::string>{"result"}, std::vector<std::string>{path, second},
                              std::vector<std::string>{path}}) {
    int steps = 0;
    if (reader.descend(descent)) {
      do {
        sink = sink + static_cast<int64_t>(reader.get_string(second).size() + reader.get_string("iid").size());
      } while (reader.next() && ++steps < 10000);
    }
    sink = sink + static_cast<int64_t>(reader.get_string(path).size());
    reader.next();
  }
  (void)sink;
  return 0;
}
