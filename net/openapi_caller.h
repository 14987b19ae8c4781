#pragma once
// The per-request transport of the web-API operations: built on the operation's stack, one Get
// or Post (one or more passes), destroyed. TLS peers are always verified.
//
// A host process may install a service locator through which the layer finds substitute
// transports (an alternative TLS client for GET and POST) and a logout service. Nothing in this
// system installs one, so every request goes through libcurl.

#include <string>

#include "net/api_caller.h"
#include "net/api_reply.h"
#include "net/result_header.h"

namespace qx::utils {

// locator(key, 0, 0, address of a function pointer to fill or null, 0); returns 0 on success.
using ServiceLocator = int (*)(const char* key, int, int, void** service, int);
using OpenSslGetCaller = std::string (*)(std::string& reply, const std::string& url, int retries, int timeout,
                                         bool use_cache);
using OpenSslPostCaller = std::string (*)(std::string& reply, const std::string& url, const std::string& body,
                                          int retries, int timeout, bool use_cache);

// For a host process. Installing null also forgets the transports found through the old locator.
void set_service_locator(ServiceLocator locator);
// Asks the locator (when there is one) for the substitute GET and POST transports not yet found.
void LoadOpenSslCallers();
// True once substitute transports are preferred: asked for, or after a TLS connect failure.
bool UseOpenSslCaller();
void set_use_openssl_flag(bool on);

// The name the web-API callers' base also goes by; it adds nothing to PalVo_Api_Caller.
using PalvoHttpFileLoader = PalVo_Api_Caller;

class PalvoOpenApiCaller : public PalVo_Api_Caller {
 public:
  PalvoOpenApiCaller();

  // Passes of one request: a transfer (with its own attempts), the header read from the reply, a
  // trace line, the URL's cached reply removed when the code is not 0. Codes 35 and 1002 start
  // another pass, at most `retries` passes in all (at least one); 1008/1009 call the host's
  // logout service when there is one. A handle or option failure throws nothing: it ends in the
  // header as a libcurl code. A reply that cannot be read (a document nested too deeply
  // included) ends as -3, and its text comes back. `header` may be null.
  std::string Get(const std::string& url_with_query, oa_result_header* header, const int& retries,
                  const int& timeout, const bool& use_cache);
  std::string Post(const std::string& url, const std::string& body, oa_result_header* header, const int& retries,
                   const int& timeout, const bool& use_cache);
  // The passes of Get (no body) or Post, with the last pass's reply parsed once and kept apart by
  // kind; flatten_reply makes the header that Get and Post set.
  ApiReply Request(const std::string& url, const std::string* body, const int& retries, const int& timeout,
                   const bool& use_cache);
};

}  // namespace qx::utils
