#include "tests/support/apart_from_session.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

extern char** environ;

namespace palvo::test {
namespace {

// A line of the list, or a change asked for: "NAME=value" or "NAME".
struct Rule {
  std::string name;
  bool set = false;
  std::string value;
};

Rule rule_of(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return {text, false, {}};
  return {text.substr(0, equals), true, text.substr(equals + 1)};
}

const std::vector<Rule>& session_rules() {
  static const std::vector<Rule> rules = [] {
    std::ifstream in(PALVO_APART_FROM_SESSION_RULES);
    if (!in) throw std::runtime_error("cannot read " PALVO_APART_FROM_SESSION_RULES);
    std::vector<Rule> read;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') read.push_back(rule_of(line));
    return read;
  }();
  return rules;
}

void apply_rule(const Rule& rule, std::vector<std::string>& entries) {
  const std::string prefix = rule.name + "=";
  std::vector<std::string> kept;
  for (std::string& entry : entries)
    if (entry.compare(0, prefix.size(), prefix) != 0) kept.push_back(std::move(entry));
  if (rule.set) kept.push_back(prefix + rule.value);
  entries = std::move(kept);
}

}  // namespace

ApartEnvironment::ApartEnvironment(const std::vector<std::string>& changes) {
  for (char** e = environ; *e != nullptr; ++e) entries_.emplace_back(*e);
  for (const Rule& rule : session_rules()) apply_rule(rule, entries_);
  for (const std::string& change : changes) apply_rule(rule_of(change), entries_);
  for (std::string& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

void keep_apart_from_session() {
  for (const Rule& rule : session_rules()) {
    if (rule.set)
      ::setenv(rule.name.c_str(), rule.value.c_str(), 1);
    else
      ::unsetenv(rule.name.c_str());
  }
}

}  // namespace palvo::test
