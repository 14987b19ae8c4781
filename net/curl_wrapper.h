#pragma once
// One libcurl easy handle (net/easy_handle.h) with its transfer loop (net/transfer_loop.h) and the
// three slots libcurl calls back into (header lines, progress, body pieces). Derived classes fill
// the slots; the static trampolines route libcurl's C callbacks to them with the object as user
// data. A slot that throws is traced and fails the transfer.

#include <curl/curl.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "net/easy_handle.h"
#include "net/transfer_loop.h"

class CCurlWrapper {
 public:
  // Never throws: a handle that cannot be made leaves the object without one, and the first
  // option set on it throws (see SetOption), which the request functions report as a result code.
  CCurlWrapper();
  explicit CCurlWrapper(const std::string& url);
  virtual ~CCurlWrapper();
  CCurlWrapper(const CCurlWrapper&) = delete;
  CCurlWrapper& operator=(const CCurlWrapper&) = delete;

  // One transfer; 0 for success (also for CURLE_PARTIAL_FILE), else libcurl's result.
  int PerformOnce();
  int GetLastCode() const { return last_result_; }
  // The HTTP status of the last response, 0 when there is none.
  long GetResponseCode() const;
  // "name=value;" for every cookie the handle's cookie engine holds, in its order.
  std::string GetCookies() const;
  // The Cookie header for this object's transfers (kept across the handle's resets).
  void SetCookie(const std::string& text);

  virtual size_t HeaderFunction(const char* data, size_t length) = 0;
  virtual int ProgressFunction() = 0;
  virtual size_t WriteFunction(const char* data, size_t length) = 0;

  static size_t HeaderTrampoline(char* data, size_t size, size_t count, void* object);
  static int ProgressTrampoline(void* object, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static size_t WriteTrampoline(char* data, size_t size, size_t count, void* object);
  // TCP keep-alive on every connection: the handle's own settings (EasyHandle::set_keep_alive).
  static int SockOptCallback(void* object, curl_socket_t socket, curlsocktype purpose);

 protected:
  // Sets one option; throws std::runtime_error with an empty message when libcurl refuses it
  // (always so without a handle).
  template <typename T>
  void SetOption(CURLoption option, T value) {
    Require(handle_.set(option, value));
  }
  // Throws as SetOption does when a setting of the handle was refused.
  static void Require(bool set) {
    if (!set) throw std::runtime_error("");
  }

  qx::utils::EasyHandle handle_;
  qx::utils::TransferLoop loop_;
  std::string url_;
  std::string post_fields_;
  bool has_post_fields_ = false;
  int last_result_ = 0;
  std::string cookie_;
};
