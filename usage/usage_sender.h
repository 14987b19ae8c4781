#pragma once
// Delivery of one usage report: HTTP GET tries, each with a new client. A try succeeds when the
// request went out and reply headers came back, whatever the status.

#include <string>

#include "platform/named_event.h"

struct UsageSendPlan {
  int tries = 1;            // 1 + further tries
  int timeout_ms = 5000;    // connect, send and receive time-outs of each try, which as a whole
                            // ends within WinInet_Http::kDefaultTotalMs
  int pause_ms = 1000;      // between a failed try and the next
};

// True when a try succeeded. `stop`, once set, ends the pauses at once and allows no further try.
bool send_usage_report(const std::string& url, const UsageSendPlan& plan, const qx::platform::EventHandle& stop);

// The pause between tries: the services-file setting "usage_report_retry_ms" (0 to 60000),
// default 1000.
int usage_retry_pause_ms();
