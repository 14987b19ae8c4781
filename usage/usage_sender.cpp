#include "usage/usage_sender.h"

#include <chrono>
#include <thread>

#include "framework/text/safe_convert.h"
#include "framework/settings/service_settings.h"
#include "framework/text/text_convert.h"
#include "net/wininet_http.h"

bool send_usage_report(const std::string& url, const UsageSendPlan& plan, const qx::platform::EventHandle& stop) {
  const std::wstring wide_url = qx::utils::utf8_to_wstring(url);
  for (int attempt = 0; attempt < plan.tries; ++attempt) {
    if (attempt > 0) {
      if (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(plan.pause_ms));
      } else if (stop->wait(plan.pause_ms)) {
        return false;
      }
    }
    WinInet_Http http;
    http.set_timeouts(plan.timeout_ms, plan.timeout_ms, plan.timeout_ms);
    if (http.get(wide_url) == 0) return true;
  }
  return false;
}

int usage_retry_pause_ms() {
  const std::string text = qx::utils::service_setting("usage_report_retry_ms", "1000");
  const int value = qx::utils::to_int_or_zero(text);
  if (value < 0 || value > 60000 || (value == 0 && text != "0")) return 1000;
  return value;
}
