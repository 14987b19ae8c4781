#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "tests/support/test_env.h"

namespace palvo::test {
namespace {

bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// ---- test PKI: a CA and a server certificate for 127.0.0.1 / localhost ----

struct TestPki {
  EVP_PKEY* ca_key = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* server_key = nullptr;
  X509* server = nullptr;
  std::unique_ptr<TempDir> folder;
  std::string ca_path;
};

void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext) throw std::runtime_error("test certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Palvo test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  const bool is_ca = issuer == nullptr;
  X509_set_issuer_name(cert, is_ca ? name : X509_get_subject_name(issuer));
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, is_ca ? cert : issuer, cert, nullptr, nullptr, 0);
  add_extension(cert, &ctx, NID_subject_key_identifier, "hash");
  if (is_ca) {
    add_extension(cert, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert, &ctx, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, &ctx, NID_authority_key_identifier, "keyid:always");
    add_extension(cert, &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(cert, &ctx, NID_ext_key_usage, "serverAuth");
    add_extension(cert, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  if (X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) == 0) throw std::runtime_error("test certificate signing");
  return cert;
}

TestPki make_pki() {
  TestPki pki;
  pki.ca_key = EVP_EC_gen("P-256");
  pki.server_key = EVP_EC_gen("P-256");
  if (!pki.ca_key || !pki.server_key) throw std::runtime_error("test key generation");
  pki.ca = make_certificate(pki.ca_key, "Palvo Test CA", nullptr, nullptr, 1);
  pki.server = make_certificate(pki.server_key, "127.0.0.1", pki.ca, pki.ca_key, 2);
  pki.folder = std::make_unique<TempDir>();
  pki.ca_path = pki.folder->file("test-ca.pem");
  FILE* f = std::fopen(pki.ca_path.c_str(), "w");
  if (!f || PEM_write_X509(f, pki.ca) != 1) throw std::runtime_error("writing the test CA");
  std::fclose(f);
  return pki;
}

const TestPki& pki() {
  static const TestPki instance = make_pki();
  return instance;
}

// ---- wire helpers ----

const char* reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string http_date_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

constexpr size_t kMaxHeaderBytes = 64 * 1024;

// A TCP socket bound to a free port of 127.0.0.1.
int bind_loopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("loopback socket");
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

// ---- RecordedRequest ----

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return h.second;
  return std::string();
}

bool RecordedRequest::has_header(const std::string& name) const {
  for (const auto& h : headers)
    if (iequals(h.first, name)) return true;
  return false;
}

std::vector<std::pair<std::string, std::string>> RecordedRequest::cookies() const {
  std::vector<std::pair<std::string, std::string>> result;
  for (const auto& h : headers) {
    if (!iequals(h.first, "Cookie")) continue;
    size_t pos = 0;
    while (pos <= h.second.size()) {
      size_t end = h.second.find(';', pos);
      if (end == std::string::npos) end = h.second.size();
      std::string pair = trim(h.second.substr(pos, end - pos));
      if (!pair.empty()) {
        size_t eq = pair.find('=');
        if (eq == std::string::npos)
          result.emplace_back(pair, std::string());
        else
          result.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
      }
      pos = end + 1;
    }
  }
  return result;
}

// ---- Reply ----

Reply Reply::text(int status, std::string body, std::string content_type) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(content_type));
  return r;
}

Reply Reply::json(std::string body, int status) { return text(status, std::move(body), "application/json"); }

Reply Reply::redirect(const std::string& location, int status) {
  Reply r = text(status, std::string());
  r.headers.emplace_back("Location", location);
  return r;
}

Reply Reply::reset_connection() {
  Reply r;
  r.reset = true;
  return r;
}

Reply Reply::stalled(std::chrono::milliseconds wait, Reply then) {
  then.stall = wait;
  return then;
}

Reply Reply::dripping(std::string body, std::chrono::milliseconds interval, size_t bytes_per_drip) {
  Reply r = text(200, std::move(body));
  r.drip_interval = interval;
  r.drip_bytes = std::max<size_t>(1, bytes_per_drip);
  return r;
}

Reply Reply::dripping_headers(int lines, std::chrono::milliseconds interval) {
  Reply r = text(200, "ok");
  for (int i = 0; i < lines; ++i) r.headers.emplace_back("X-Filler-" + std::to_string(i), "x");
  r.drip_interval = interval;
  r.drip_headers = true;
  return r;
}

Reply Reply::large(uint64_t bytes, Framing framing) {
  Reply r = text(200, std::string(), "application/octet-stream");
  r.generated_bytes = bytes;
  r.framing = framing;
  return r;
}

Reply& Reply::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Reply& Reply::with_date(std::string value) { return with_header("Date", std::move(value)); }

Reply& Reply::without_date() {
  send_date = false;
  return *this;
}

// ---- one connection's byte stream, plain or TLS ----

class HttpTestServer::Connection {
 public:
  Connection(int fd, SSL_CTX* ctx) : fd_(fd) {
    if (ctx) {
      ssl_ = SSL_new(ctx);
      SSL_set_fd(ssl_, fd_);
      ok_ = SSL_accept(ssl_) == 1;
    }
  }
  ~Connection() {
    if (ssl_) {
      if (ok_ && !reset_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  bool ok() const { return ok_; }

  long read(char* data, size_t size) {
    if (ssl_) return SSL_read(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
    return ::recv(fd_, data, size, 0);
  }

  bool write_all(const char* data, size_t size) {
    while (size > 0) {
      long n = ssl_ ? SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 20)))
                    : ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n <= 0) {
        if (!ssl_ && n < 0 && errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool write_all(const std::string& s) { return write_all(s.data(), s.size()); }

  // Abortive close: the peer sees a reset, not an orderly end.
  void reset() {
    reset_ = true;
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool ok_ = true;
  bool reset_ = false;
};

// ---- HttpTestServer ----

struct HttpTestServer::Route {
  std::vector<Reply> replies;
  size_t next = 0;
  Handler handler;
};

HttpTestServer::HttpTestServer(Scheme scheme) : scheme_(scheme) {
  // Writes to a client that went away must fail, not end the test process.
  ::signal(SIGPIPE, SIG_IGN);
  if (scheme_ == Scheme::https) {
    const TestPki& keys = pki();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate(ctx, keys.server) != 1 || SSL_CTX_use_PrivateKey(ctx, keys.server_key) != 1 ||
        SSL_CTX_add_extra_chain_cert(ctx, X509_dup(keys.ca)) != 1)
      throw std::runtime_error("test TLS context");
    ssl_ctx_ = ctx;
  }
  listen_fd_ = bind_loopback(port_);
  if (::listen(listen_fd_, 64) != 0 || ::pipe2(wake_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("test server socket");
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  char byte = 0;
  (void)!::write(wake_pipe_[1], &byte, 1);
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::string HttpTestServer::base_url() const {
  return std::string(scheme_ == Scheme::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string HttpTestServer::url(const std::string& target) const { return base_url() + target; }

void HttpTestServer::on(const std::string& path, Reply reply) { on_sequence(path, {std::move(reply)}); }

void HttpTestServer::on_sequence(const std::string& path, std::vector<Reply> replies) {
  auto route = std::make_shared<Route>();
  route->replies = std::move(replies);
  std::lock_guard<std::mutex> guard(lock_);
  routes_[path] = route;
}

void HttpTestServer::on_request(const std::string& path, Handler handler) {
  auto route = std::make_shared<Route>();
  route->handler = std::move(handler);
  std::lock_guard<std::mutex> guard(lock_);
  routes_[path] = route;
}

std::vector<RecordedRequest> HttpTestServer::requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

size_t HttpTestServer::request_count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_.size();
}

bool HttpTestServer::wait_for_requests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, timeout, [&] { return requests_.size() >= count; });
}

int HttpTestServer::connection_count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return connections_;
}

bool HttpTestServer::wait_stopped(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, wait, [&] { return stopping_; });
}

void HttpTestServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.push_back(fd);
    int number = ++connections_;
    workers_.emplace_back([this, fd, number] { serve(fd, number); });
  }
}

Reply HttpTestServer::reply_for(const RecordedRequest& request) {
  std::shared_ptr<Route> route;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = routes_.find(request.path);
    if (it == routes_.end()) return Reply::text(404, "no script for " + request.path);
    route = it->second;
    if (!route->handler) {
      size_t index = std::min(route->next, route->replies.size() - 1);
      ++route->next;
      return route->replies[index];
    }
  }
  return route->handler(request);
}

namespace {

// Reads one request from what `buffer` holds and then from the connection; leaves any bytes of a
// following request in `buffer`. False when the peer closed or broke the stream.
template <typename Conn>
bool read_request(Conn& conn, std::string& buffer, RecordedRequest& request) {
  char chunk[16384];
  size_t header_end;
  while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeaderBytes) return false;
    long n = conn.read(chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  std::string head = buffer.substr(0, header_end);
  buffer.erase(0, header_end + 4);
  size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  request.raw_headers = line_end == std::string::npos ? std::string() : head.substr(line_end + 2);
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  request.method = request_line.substr(0, sp1);
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t q = request.target.find('?');
  request.path = request.target.substr(0, q);
  request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
  size_t pos = 0;
  while (pos < request.raw_headers.size()) {
    size_t end = request.raw_headers.find("\r\n", pos);
    if (end == std::string::npos) end = request.raw_headers.size();
    std::string line = request.raw_headers.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    pos = end + 2;
  }
  if (iequals(request.header("Expect"), "100-continue") && !conn.write_all(std::string("HTTP/1.1 100 Continue\r\n\r\n")))
    return false;

  auto fill = [&](size_t want) {
    while (buffer.size() < want) {
      long n = conn.read(chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
  };
  if (iequals(request.header("Transfer-Encoding"), "chunked")) {
    for (;;) {
      size_t eol;
      while ((eol = buffer.find("\r\n")) == std::string::npos)
        if (!fill(buffer.size() + 1)) return false;
      size_t size = std::strtoul(buffer.substr(0, eol).c_str(), nullptr, 16);
      buffer.erase(0, eol + 2);
      if (!fill(size + 2)) return false;
      request.body.append(buffer, 0, size);
      buffer.erase(0, size + 2);
      if (size == 0) break;  // no trailers are sent by the clients under test
    }
  } else if (request.has_header("Content-Length")) {
    size_t length = std::strtoull(request.header("Content-Length").c_str(), nullptr, 10);
    if (!fill(length)) return false;
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
  }
  return true;
}

}  // namespace

void HttpTestServer::serve(int fd, int number) {
  {
    Connection conn(fd, static_cast<SSL_CTX*>(ssl_ctx_));
    std::string buffer;
    bool keep = conn.ok();
    // A TLS hello sent to the plain server gets a plain-text refusal, as real servers give.
    char first = 0;
    if (keep && ssl_ctx_ == nullptr && ::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16) {
      conn.write_all(std::string("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"));
      keep = false;
    }
    while (keep) {
      RecordedRequest request;
      if (!read_request(conn, buffer, request)) break;
      request.connection = number;
      request.received = std::chrono::steady_clock::now();
      {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(request);
      }
      changed_.notify_all();

      Reply reply = reply_for(request);
      if (reply.stall.count() > 0 && wait_stopped(reply.stall)) break;
      if (reply.reset) {
        conn.reset();
        break;
      }
      const bool chunked = reply.framing == Reply::Framing::chunked;
      const bool close_delimited = reply.framing == Reply::Framing::close_delimited;
      const uint64_t body_size = reply.generated_bytes > 0 ? reply.generated_bytes : reply.body.size();

      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
      bool has_date = false;
      for (const auto& h : reply.headers) {
        has_date = has_date || iequals(h.first, "Date");
        head += h.first + ": " + h.second + "\r\n";
      }
      if (reply.send_date && !has_date) head += "Date: " + http_date_now() + "\r\n";
      if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
      else if (!close_delimited)
        head += "Content-Length: " + std::to_string(body_size) + "\r\n";
      keep = !close_delimited && !reply.close_after && !iequals(request.header("Connection"), "close");
      if (!keep) head += "Connection: close\r\n";
      head += "\r\n";
      if (reply.drip_headers) {
        bool sent = true;
        for (size_t start = 0; sent && start < head.size();) {
          const size_t end = head.find("\r\n", start) + 2;
          if (start > 0 && wait_stopped(reply.drip_interval)) sent = false;
          sent = sent && conn.write_all(head.data() + start, end - start);
          start = end;
        }
        if (!sent) break;
      } else if (!conn.write_all(head)) {
        break;
      }

      // The body goes out in pieces: drips, or blocks of a generated body that is never held whole.
      const size_t piece = reply.drip_interval.count() > 0 ? reply.drip_bytes : 64 * 1024;
      std::string generated(reply.generated_bytes > 0 ? std::min<uint64_t>(piece, body_size) : 0, 'x');
      bool sent = true;
      for (uint64_t offset = 0; sent && offset < body_size; offset += piece) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(piece, body_size - offset));
        const char* data = reply.generated_bytes > 0 ? generated.data() : reply.body.data() + offset;
        if (offset > 0 && reply.drip_interval.count() > 0) {
          if (reply.before_drip) reply.before_drip(offset);
          if (wait_stopped(reply.drip_interval)) sent = false;
        }
        if (sent && chunked) {
          char size_line[32];
          std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
          sent = conn.write_all(size_line, std::strlen(size_line));
        }
        sent = sent && conn.write_all(data, n) && (!chunked || conn.write_all("\r\n", 2));
      }
      if (!sent || (chunked && !conn.write_all("0\r\n\r\n", 5))) break;
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

// ---- ClosedPort ----

ClosedPort::ClosedPort() {
  // Bound but never listening: the kernel answers every connect with a reset, and the port
  // cannot be taken by anything else while this object lives.
  fd_ = bind_loopback(port_);
}

ClosedPort::~ClosedPort() { ::close(fd_); }

std::string ClosedPort::url(const std::string& target, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + target;
}

const std::string& test_ca_file() { return pki().ca_path; }

}  // namespace palvo::test
