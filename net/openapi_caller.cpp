#include "net/openapi_caller.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "framework/common/debug_trace.h"
#include "net/response_cache.h"

namespace qx::utils {
namespace {

// Written once by a host process and read by every request thread.
std::atomic<bool> g_use_openssl{false};
std::atomic<bool> g_ssl_failed{false};
std::atomic<ServiceLocator> g_locator{nullptr};
std::atomic<OpenSslGetCaller> g_get_caller{nullptr};
std::atomic<OpenSslPostCaller> g_post_caller{nullptr};

template <typename Caller>
void load_caller(std::atomic<Caller>& slot, const char* key, const char* name) {
  ServiceLocator locator = g_locator.load();
  if (slot.load() != nullptr) {
    debug_trace("\n%s loaded!", name);
    return;
  }
  void* found = nullptr;
  locator(key, 0, 0, &found, 0);
  slot = reinterpret_cast<Caller>(found);
  debug_trace("\n %s load %s!", name, found ? "suc" : "error");
}

}  // namespace

void set_service_locator(ServiceLocator locator) {
  g_locator = locator;
  if (locator == nullptr) {
    g_get_caller = nullptr;
    g_post_caller = nullptr;
  }
}

void LoadOpenSslCallers() {
  if (g_locator.load() == nullptr) return;
  load_caller(g_get_caller, "service-name.vemt.openssl_caller_get", "openssl_caller_get");
  load_caller(g_post_caller, "service-name.vemt.openssl_caller_post", "openssl_caller_post");
}

bool UseOpenSslCaller() { return g_use_openssl || g_ssl_failed; }

void set_use_openssl_flag(bool on) { g_use_openssl = on; }

PalvoOpenApiCaller::PalvoOpenApiCaller() { LoadOpenSslCallers(); }

std::string PalvoOpenApiCaller::Get(const std::string& url_with_query, oa_result_header* header, const int& retries,
                                    const int& timeout, const bool& use_cache) {
  ApiReply reply = Request(url_with_query, nullptr, retries, timeout, use_cache);
  if (header) flatten_reply(reply, *header);
  return std::move(reply.text);
}

std::string PalvoOpenApiCaller::Post(const std::string& url, const std::string& body, oa_result_header* header,
                                     const int& retries, const int& timeout, const bool& use_cache) {
  ApiReply reply = Request(url, &body, retries, timeout, use_cache);
  if (header) flatten_reply(reply, *header);
  return std::move(reply.text);
}

ApiReply PalvoOpenApiCaller::Request(const std::string& url, const std::string* body, const int& retries,
                                     const int& timeout, const bool& use_cache) {
  const bool is_get = body == nullptr;
  ApiReply reply;
  oa_result_header header;
  // Each 35 or 1002 uses up one pass; there is always at least one.
  for (int passes_left = std::max(1, retries); passes_left > 0;) {
    std::string text;
    int transfer_result = CURLE_OK;
    long http_status = 0;
    try {
      OpenSslGetCaller get_caller = g_get_caller;
      OpenSslPostCaller post_caller = g_post_caller;
      if (UseOpenSslCaller() && (is_get ? get_caller != nullptr : post_caller != nullptr)) {
        debug_trace("\n openapicaller: openssl \n");
        text = is_get ? get_caller(text, url, 1, timeout, use_cache)
                      : post_caller(text, url, *body, 1, timeout, use_cache);
      } else {
        debug_trace("\n openapicaller: sspi \n");
        text = is_get ? Fetch(url, retries, timeout, use_cache) : PostFetch(url, *body, retries, timeout, use_cache);
      }
      transfer_result = last_result_;
      http_status = last_http_status_;
    } catch (const std::runtime_error&) {
      // No handle, or an option libcurl refused: a transfer that could not start or go on. Only
      // the transfer is covered: reading the reply below never becomes a transfer's code.
      text.clear();
      transfer_result = last_result_ != CURLE_OK ? last_result_ : CURLE_FAILED_INIT;
    }
    reply = classify_reply(std::move(text), transfer_result, http_status);
    flatten_reply(reply, header);
    TraceRequest(url, is_get ? std::string() : *body, reply.text, header.code, is_get);
    if (header.code != 0) RemoveResponseCache(url);

    switch (header.code) {
      case CURLE_SSL_CONNECT_ERROR:
        g_ssl_failed = true;
        LoadOpenSslCallers();
        [[fallthrough]];
      case 1002:
        --passes_left;
        break;
      case 1008:
      case 1009:
        if (ServiceLocator locator = g_locator.load()) {
          debug_trace("login_outtime: %s", url.substr(0, url.find('?')).c_str());
          locator("service-name.user.logout", 0, 0, nullptr, 0);
        }
        return reply;
      default:
        return reply;
    }
  }
  return reply;
}

}  // namespace qx::utils
