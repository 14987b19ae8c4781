// Parameter texts as traces show them: no sensitive key survives, every other pair stays in order,
// and the traced form shows no value at all.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/api_reply.h"

namespace {

const char* const kSensitive[] = {"client_id", "client_secret", "access_token", "password", "pvtk", "pub_key"};

std::vector<std::string> pairs_of(const std::string& text) {
  std::vector<std::string> pairs;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string::npos) amp = text.size();
    pairs.push_back(text.substr(pos, amp - pos));
    pos = amp + 1;
  }
  return pairs;
}

bool sensitive(const std::string& pair) {
  const std::string key = pair.substr(0, pair.find('='));
  for (const char* k : kSensitive)
    if (key == k) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string params(reinterpret_cast<const char*>(data), size);
  const std::string stripped = qx::utils::StripSensitiveParams(params);

  std::vector<std::string> expected;
  for (const auto& pair : pairs_of(params))
    if (!sensitive(pair)) expected.push_back(pair);
  std::vector<std::string> kept = pairs_of(stripped);
  // A trailing "&" left by a removed last pair adds no pair; an empty pair in the input stays.
  if (kept != expected) std::abort();
  for (const auto& pair : kept)
    if (sensitive(pair)) std::abort();

  const std::string traced = qx::utils::TraceableParams(params);
  const std::vector<std::string> traced_pairs = pairs_of(traced);
  if (traced_pairs.size() != kept.size()) std::abort();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (sensitive(traced_pairs[i])) std::abort();
    size_t eq = kept[i].find('=');
    std::string shown = kept[i].substr(0, eq);
    if (eq != std::string::npos) shown += "=<" + std::to_string(kept[i].size() - eq - 1) + ">";
    if (traced_pairs[i] != shown) std::abort();
  }
  return 0;
}
