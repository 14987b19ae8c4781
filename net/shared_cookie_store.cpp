#include "net/shared_cookie_store.h"

#include "net/curl_global.h"
#include "platform/futex_lock.h"

namespace qx::utils {
namespace {

class CookieShare {
 public:
  CookieShare() {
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
  // told of a lock it did not get: it would go on and unlock what nobody holds. So the locks are
  // ones whose taking cannot fail.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) noexcept {
    static_cast<CookieShare*>(self)->locks_[data % kLocks].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) noexcept {
    static_cast<CookieShare*>(self)->locks_[data % kLocks].unlock();
  }

  static constexpr int kLocks = 8;
  qx::platform::FutexLock locks_[kLocks];
  CURLSH* share_ = nullptr;
};

}  // namespace

CURLSH* shared_cookie_store() {
  static CookieShare* store = new CookieShare;
  return store->share();
}

}  // namespace qx::utils
