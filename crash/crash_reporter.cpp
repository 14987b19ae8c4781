// Reporter mode: a fresh process started after a crash asks the crash-report service what it
// wants, uploads the wanted crash files zipped, and deletes both files whatever happened.

#include <time.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "framework/common/buffer.h"
#include "framework/common/debug_trace.h"
#include "framework/common/memory_io.h"
#include "framework/files/file_helpers.h"
#include "framework/system/os_info.h"
#include "framework/identity/peer_block.h"
#include "framework/text/safe_convert.h"
#include "framework/settings/service_settings.h"
#include "framework/text/text_convert.h"
#include "framework/text/text_helpers.h"
#include "framework/xml/veld_parser.h"
#include "net/wininet_http.h"
#include "framework/zip/zip_archive.h"
#include "crash/crash_dump.h"
#include "crash/crash_handler.h"
#include "crash/crash_symbolizer.h"
#include "platform/named_mutex.h"

namespace {

constexpr const char* kReporterMutex = "palvo-capture-crash";
constexpr const char* kDefaultServiceUrl = "http://crash.palvo.example";
constexpr const char* kQueryPath = "/zeb/log/feedback-query.php";
constexpr const char* kUploadPath = "/zeb/log/feedback-upload.php";
constexpr int kMaxPolicyReply = 1048576;
constexpr uint32_t kMaxArchiveBytes = 10240000;
constexpr size_t kFormatBufferBytes = 2048;
constexpr size_t kMaxTagLength = 64;
// The only keys the handler writes into the crash info, in its order.
constexpr const char* kCrashInfoKeys[] = {"runstate", "trigger", "crashexe", "crashdll", "code",
                                          "address",  "base",    "rva",      "osv",      "korvel"};

// Held while a report runs; the object lives until the process ends.
std::mutex g_reporter_lock;
std::unique_ptr<qx::platform::NamedMutex> g_reporter_mutex;

int setting_ms(const char* key, int fallback) {
  int value = qx::utils::to_int_or_zero(qx::utils::service_setting(key, std::to_string(fallback)));
  return value > 0 ? value : fallback;
}

std::string service_url() { return qx::utils::service_setting("crash_report_url", kDefaultServiceUrl); }

bool valid_tag(const std::string& tag) {
  if (tag.empty() || tag.size() > kMaxTagLength) return false;
  for (char c : tag) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string encode(const std::string& value) { return qx::utils::url_encode(value, true); }

// Only the known keys, first occurrence each, values encoded exactly once (a value the handler
// already encoded goes out unchanged).
std::string clean_crash_info(const std::string& info) {
  std::vector<std::string> items;
  qx::utils::split(info, items, "&");
  std::string out;
  for (const char* key : kCrashInfoKeys) {
    std::string prefix = std::string(key) + "=";
    for (const std::string& item : items) {
      if (item.compare(0, prefix.size(), prefix) != 0) continue;
      out += prefix + encode(qx::utils::url_decode(item.substr(prefix.size()), false)) + "&";
      break;
    }
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Cut to what a 2048-byte buffer holds; a query text is cut before an "&" so no pair is broken.
std::string bounded(std::string text, bool at_pair) {
  if (text.size() < kFormatBufferBytes) return text;
  text.resize(kFormatBufferBytes - 1);
  if (at_pair) {
    size_t amp = text.rfind('&');
    text.resize(amp == std::string::npos ? 0 : amp);
  }
  return text;
}

std::string peer_id_text() {
  qx::utils::PeerId id;
  qx::common::PeerBlock& block = qx::common::PeerBlock::instance();
  if (block.open(7) < 0 || block.get_info(&id, nullptr, nullptr) != 0) return std::string(40, '0');
  return qx::utils::to_hex(id.data(), qx::utils::PeerId::kSize);
}

// The stack text with names, when the dump is there to say which file each address lies in.
void symbolize_log(const std::string& log_path, const std::string& dump_path) {
  qx::common::Buffer log, dump;
  if (qx::utils::read_file(log_path, log, false) <= 0 || qx::utils::read_file(dump_path, dump, false) <= 0) return;
  qx::net::CrashDump parsed;
  if (!qx::net::parse_crash_dump(std::string(reinterpret_cast<const char*>(dump.read_ptr()), dump.size()), parsed)) {
    return;
  }
  std::string text(reinterpret_cast<const char*>(log.read_ptr()), log.size());
  std::string named = qx::net::symbolize_stack_text(text, parsed);
  if (named != text) qx::utils::write_file(named.data(), static_cast<int>(named.size()), log_path, false);
}

void upload(const std::string& url, const qx::common::Buffer& archive) {
  WinInet_Http http;
  int limit = setting_ms("crash_upload_timeout_ms", 30000);
  http.set_timeouts(limit, limit, limit);
  http.set_total_timeout(setting_ms("crash_upload_total_ms", 300000));
  http.post_xml(qx::utils::utf8_to_wstring(url), archive.read_ptr(), archive.size());
}

}  // namespace

std::string CCatchException::format_time(int64_t seconds) {
  time_t value = static_cast<time_t>(seconds);
  struct tm local {};
  if (::localtime_r(&value, &local) == nullptr) return std::string();
  char text[200];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
  return std::string(text, n);
}

std::string CCatchException::make_query(const std::string& tag, const std::string& crash_info,
                                        const std::string& time_text) {
  qx::utils::Os_Info os;
  std::string query = encode(tag) + "&os=" + encode(os.os_version(true)) + "&pf=" + encode(os.os_bits()) +
                      "&peerid=" + encode(peer_id_text()) + "&time=" + encode(time_text);
  std::string info = clean_crash_info(crash_info);
  if (!info.empty()) query += "&" + info;
  return bounded(query, true);
}

std::string CCatchException::make_upload_key(const std::string& tag, const std::string& item,
                                             const std::string& time_text) {
  return bounded(peer_id_text() + "-" + tag + "-" + item + "-" + time_text, false);
}

int CCatchException::query_report_policy(const std::string& url, const std::string* body, std::string& type) {
  qx::common::Buffer reply;
  qx::common::Memory_Io stream(reply);
  WinInet_Http http;
  int limit = setting_ms("crash_query_timeout_ms", 5000);
  http.set_timeouts(limit, limit, limit);
  http.set_total_timeout(setting_ms("crash_query_total_ms", 15000));
  std::wstring wide_url = qx::utils::utf8_to_wstring(url);
  if (body == nullptr) {
    if (http.get_to_memory(wide_url, stream, kMaxPolicyReply) < 0) return -1;
  } else {
    std::wstring headers;
    if (http.post_form(wide_url, body->data(), body->size(), headers, reply) < 0) return -1;
  }

  Veld::XML_Buffer_Parser parser;
  if (parser.parse(reinterpret_cast<const char*>(reply.read_ptr()), static_cast<int>(reply.size())) != 0 ||
      parser.root() == nullptr) {
    return -1;
  }
  Veld::XML_Node* report = parser.root()->find_child("report");
  Veld::XML_Node* type_node = parser.root()->find_child("type");
  int value = report != nullptr ? qx::utils::to_int_or_zero(report->get_text()) : 0;
  type = type_node != nullptr ? type_node->get_text() : std::string();
  return type.empty() ? 0 : value;
}

int CCatchException::report_crash(std::string tag, std::string crash_info, bool async) {
  if (async) {
    return qx::common::Mpm::dispatch(pool_.next_io_service(),
                                     [this, tag, crash_info] { report_crash(tag, crash_info, false); });
  }
  std::lock_guard<std::mutex> guard(g_reporter_lock);
  if (!g_reporter_mutex) g_reporter_mutex = std::make_unique<qx::platform::NamedMutex>(kReporterMutex);
  // A mutex that cannot be made at all does not stop the report; one held elsewhere does.
  bool usable = !qx::platform::named_mutex_path(kReporterMutex).empty();
  if (usable && !g_reporter_mutex->try_lock()) return -1;

  std::string folder = feedback_folder();
  qx::utils::ensure_directory_path(folder);
  std::string log_path = qx::utils::path_join(folder, kLogFileName);
  std::string dump_path = qx::utils::path_join(folder, kDumpFileName);
  if (!qx::utils::path_exists(log_path) && !qx::utils::path_exists(dump_path)) {
    g_reporter_mutex->unlock();
    return -1;
  }

  symbolize_log(log_path, dump_path);
  std::string time_text = format_time(static_cast<int64_t>(::time(nullptr)));
  std::string type;
  // A tag that is not ours comes from someone else's command line: nothing is sent for it.
  int policy = -1;
  if (valid_tag(tag)) {
    std::string url = service_url() + kQueryPath + "?qid=crash&pid=" + make_query(tag, crash_info, time_text);
    policy = query_report_policy(url, nullptr, type);
  }
  if (policy == 1) {
    std::vector<std::string> items;
    qx::utils::split(type, items, "|");
    for (const std::string& item : items) {
      const char* name = item.find("LOG") != std::string::npos    ? "LOG"
                         : item.find("DUMP") != std::string::npos ? "DUMP"
                                                                  : nullptr;
      if (name == nullptr) continue;
      qx::common::Buffer bytes;
      if (qx::utils::read_file(std::string(name) == "LOG" ? log_path : dump_path, bytes, false) < 1) continue;
      qx::common::Buffer archive;
      if (qx::utils::zip_buffer(bytes.read_ptr(), bytes.size(), archive, "") != 0 || archive.size() > kMaxArchiveBytes) {
        continue;
      }
      std::string key = make_upload_key(tag, name, time_text);
      upload(service_url() + kUploadPath + "?qid=crash&key=" + encode(key), archive);
    }
  }
  qx::utils::remove_path(log_path);
  qx::utils::remove_path(dump_path);
  g_reporter_mutex->unlock();
  debug_trace("CCatchException::report_crash step end\n");
  return 0;
}
