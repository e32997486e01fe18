#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavelune::api {

struct HttpResponse {
  long status = 0;
  std::string body;
};

// No reply came: `jenis` names the kind of transport failure.
struct TransportError : std::runtime_error {
  explicit TransportError(std::string jenis) : std::runtime_error(jenis), jenis(std::move(jenis)) {}
  std::string jenis;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct MultipartFile {
  std::string field;
  std::string filename;
  std::string content_type;
  std::string bytes;
};

// HTTP over libcurl with one connection cache shared by every thread, so
// repeated downloads from the same server reuse their keep-alive connections.
// POSTs each use a fresh connection and are never sent twice: one that may
// have reached the server fails as a TransportError instead. https:// URLs are
// verified against the system's certificates.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpResponse post(const std::string& url, const Headers& headers, const std::string& body, double timeout_s);
  HttpResponse post_multipart(const std::string& url, const Headers& headers,
                              const std::vector<std::pair<std::string, std::string>>& fields, const MultipartFile& file,
                              double timeout_s);
  HttpResponse get(const std::string& url, double timeout_s);

  // Bodies beyond this size are refused (a reply of megabytes of garbage must
  // not exhaust memory).
  static constexpr std::size_t MAX_BODY = 64u * 1024 * 1024;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavelune::api
