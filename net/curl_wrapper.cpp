#include "net/curl_wrapper.h"

#include "platform/guarded_call.h"

namespace {

// libcurl's callbacks into the slots, in trace lines of a fault.
constexpr char kCallbackName[] = "CurlWrapper";

}  // namespace

// The handle is never reset, so its keep-alive holds for every attempt.
CCurlWrapper::CCurlWrapper() { handle_.keep_connections_alive(); }

CCurlWrapper::CCurlWrapper(const std::string& url) : CCurlWrapper() {
  url_ = url;
  handle_.set_url(url_);
}

CCurlWrapper::~CCurlWrapper() = default;

int CCurlWrapper::PerformOnce() {
  last_result_ = handle_ ? loop_.perform(handle_) : CURLE_FAILED_INIT;
  return last_result_ == CURLE_PARTIAL_FILE ? 0 : last_result_;
}

long CCurlWrapper::GetResponseCode() const { return handle_.response_code(); }

std::string CCurlWrapper::GetCookies() const {
  curl_slist* list = nullptr;
  if (!handle_ || curl_easy_getinfo(handle_.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return std::string();
  std::string cookies;
  for (curl_slist* item = list; item; item = item->next) {
    std::string line = item->data;
    size_t last_tab = line.rfind('\t');
    if (last_tab == std::string::npos) continue;
    size_t name_tab = last_tab == 0 ? std::string::npos : line.rfind('\t', last_tab - 1);
    size_t name_start = name_tab == std::string::npos ? 0 : name_tab + 1;
    cookies += line.substr(name_start, last_tab - name_start) + "=" + line.substr(last_tab + 1) + ";";
  }
  curl_slist_free_all(list);
  return cookies;
}

void CCurlWrapper::SetCookie(const std::string& text) {
  cookie_ = text;
  handle_.set(CURLOPT_COOKIE, cookie_.c_str());
}

// libcurl calls these from its C code, which nothing may be thrown through: a fault is traced and
// its answer aborts the transfer, which then fails as a broken one does (CURLE_WRITE_ERROR, or
// CURLE_ABORTED_BY_CALLBACK for the progress).
size_t CCurlWrapper::HeaderTrampoline(char* data, size_t size, size_t count, void* object) {
  return qx::platform::call_traced(kCallbackName, size_t{CURL_WRITEFUNC_ERROR}, [&] {
    return static_cast<CCurlWrapper*>(object)->HeaderFunction(data, size * count);
  });
}

int CCurlWrapper::ProgressTrampoline(void* object, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return qx::platform::call_traced(kCallbackName, 1, [&] { return static_cast<CCurlWrapper*>(object)->ProgressFunction(); });
}

size_t CCurlWrapper::WriteTrampoline(char* data, size_t size, size_t count, void* object) {
  return qx::platform::call_traced(kCallbackName, size_t{CURL_WRITEFUNC_ERROR}, [&] {
    return static_cast<CCurlWrapper*>(object)->WriteFunction(data, size * count);
  });
}

int CCurlWrapper::SockOptCallback(void* object, curl_socket_t socket, curlsocktype purpose) {
  return qx::utils::EasyHandle::set_keep_alive(object, socket, purpose);
}
