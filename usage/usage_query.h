#pragma once
// Builds a usage-report URL: the service address, the path, then "?key=value&key=value..." in
// the order the pieces are added. Values are percent-encoded exactly once here unless the caller
// hands over a value it encoded itself.

#include <string>

class UsageQuery {
 public:
  UsageQuery(const std::string& address, const char* path);

  // Appends the key and the value, percent-encoded (letters, digits, "-", "_" and "." unchanged).
  UsageQuery& add(const char* key, const std::string& value);
  // Appends the key and a value the caller has already encoded.
  UsageQuery& add_encoded(const char* key, const std::string& encoded);

  const std::string& url() const { return url_; }

 private:
  std::string url_;
  bool first_ = true;
};

// The usage-report service's address from the services file ("usage_report_url"), without a
// trailing "/".
std::string usage_report_address();
