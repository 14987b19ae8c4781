#include "net/shared_cookie_store.h"

#include <pthread.h>

#include "net/curl_global.h"

namespace qx::utils {
namespace {

class CookieShare {
 public:
  CookieShare() {
    for (pthread_mutex_t& lock : locks_) pthread_mutex_init(&lock, nullptr);
    ensure_curl_global_init();
    share_ = curl_share_init();
    if (share_ == nullptr) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieShare::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieShare::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  CURLSH* share() const { return share_; }

 private:
  // libcurl calls these from its C code, which nothing may be thrown through, and it cannot be
  // told of a lock it did not get: it would go on and unlock what nobody holds. A normal mutex,
  // taken and given back by the thread that holds it, never fails to lock and throws nothing.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) noexcept {
    pthread_mutex_lock(&static_cast<CookieShare*>(self)->locks_[data % kLocks]);
  }
  static void unlock(CURL*, curl_lock_data data, void* self) noexcept {
    pthread_mutex_unlock(&static_cast<CookieShare*>(self)->locks_[data % kLocks]);
  }

  static constexpr int kLocks = 8;
  pthread_mutex_t locks_[kLocks];
  CURLSH* share_ = nullptr;
};

}  // namespace

CURLSH* shared_cookie_store() {
  static CookieShare* store = new CookieShare;
  return store->share();
}

}  // namespace qx::utils
