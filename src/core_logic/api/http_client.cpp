/*
 * Runs single HTTP exchanges on libcurl. The public methods pass perform() a lambda with the
 * options of their HTTP method, and perform() does the rest on a new easy handle per call. The
 * calls share the CURLSH in Impl, which holds connections, DNS results and TLS sessions. A reply
 * is returned whatever its HTTP status; an exchange that fails becomes a TransportError carrying a
 * kind.
 */
#include "core_logic/api/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace tavelune::api {
namespace {

void global_init() {
  static std::once_flag once;
  // Never cleaned up: worker threads may still be finishing at exit.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// `too_large` is needed because libcurl reports an aborted write with the same code as any other
// write error.
struct Sink {
  std::string body;
  bool too_large = false;
};

// Called once per chunk; returning anything but `len` makes libcurl stop. The size is tested
// before appending, so the body never grows past MAX_BODY, and one of exactly that size passes.
size_t on_data(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t len = size * n;
  if (sink->body.size() + len > HttpClient::MAX_BODY) {
    sink->too_large = true;
    return 0;   // aborts the transfer
  }
  sink->body.append(data, len);
  return len;
}

// The names are relied on elsewhere: never_reached_server() takes ConnectionRefused and
// NameResolutionError as proof that nothing was sent. Map a code to those two only if it cannot
// occur after a connection was opened. A time-out may come at either stage and so has its own
// name.
std::string jenis_for(CURLcode rc) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return "Timeout";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "NameResolutionError";
    case CURLE_COULDNT_CONNECT: return "ConnectionRefused";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return "ConnectionError";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return "SSLError";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return "InvalidURL";
    case CURLE_TOO_MANY_REDIRECTS: return "TooManyRedirects";
    default: return "RequestError";
  }
}

// libcurl sends a request again, silently, when a reused keep-alive connection
// closes before any answer; for a POST the server may already have acted on
// the first one (a payment created, a print logged twice). A POST therefore
// goes out on a connection of its own, which libcurl never retries, and the
// connection is closed afterwards.
void never_resend(CURL* c) {
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
}

}  // namespace

struct HttpClient::Impl {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  // libcurl names the kind of data it is about to touch, which indexes a mutex of its own, so DNS
  // lookups do not wait for TLS sessions.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->locks[data].unlock(); }

  // libcurl keeps `this` for the lock callbacks, so an Impl must stay at one address; HttpClient
  // holds it by pointer and cannot be copied.
  Impl() {
    global_init();
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  // A share cannot be freed while an easy handle uses it, so no perform() may be running by now.
  ~Impl() { curl_share_cleanup(share); }

  // One exchange; `prepare` adds the method-specific options.
  template <typename Prepare>
  HttpResponse perform(const std::string& url, const Headers& headers, double timeout_s, Prepare&& prepare) {
    CURL* curl = curl_easy_init();
    if (!curl) throw TransportError("RequestError");
    Sink sink;
    curl_slist* list = nullptr;
    for (const auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
    // Keep-alive requests must not stall on "Expect: 100-continue".
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, share);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Seconds to whole milliseconds, 2.5 becoming 2500, for the entire exchange including
    // connecting. To libcurl, 0 means no limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_s * 1000));
    // Keeps libcurl from using signals for time-outs, which does not work in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Other schemes, such as file, are refused and end as "InvalidURL".
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its 3xx status, and the request's headers, device token included,
    // are not sent on to another address.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    prepare(curl);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    // Tested before `rc`, since the abort by on_data() would otherwise be reported as
    // "RequestError".
    if (sink.too_large) throw TransportError("ResponseTooLarge");
    if (rc != CURLE_OK) throw TransportError(jenis_for(rc));
    return {status, std::move(sink.body)};
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::post(const std::string& url, const Headers& headers, const std::string& body, double timeout_s) {
  return impl_->perform(url, headers, timeout_s, [&](CURL* c) {
    never_resend(c);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy this buffer; `body` outlives the transfer because perform() returns
    // only after it. The explicit size lets the body contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  });
}

HttpResponse HttpClient::post_multipart(const std::string& url, const Headers& headers,
                                        const std::vector<std::pair<std::string, std::string>>& fields,
                                        const MultipartFile& file, double timeout_s) {
  // Declared outside the lambda because the form must live until the transfer is over, then be
  // freed on success and on failure. It is still null if perform() throws before the lambda runs,
  // which curl_mime_free accepts.
  curl_mime* mime = nullptr;
  try {
    auto r = impl_->perform(url, headers, timeout_s, [&](CURL* c) {
      never_resend(c);
      mime = curl_mime_init(c);
      for (const auto& [name, value] : fields) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
      }
      curl_mimepart* part = curl_mime_addpart(mime);
      curl_mime_name(part, file.field.c_str());
      curl_mime_filename(part, file.filename.c_str());
      curl_mime_type(part, file.content_type.c_str());
      curl_mime_data(part, file.bytes.data(), file.bytes.size());
      curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
    });
    curl_mime_free(mime);
    return r;
  } catch (...) {
    curl_mime_free(mime);
    throw;
  }
}

// No never_resend() here: repeating a GET is harmless, so it may reuse a kept connection.
HttpResponse HttpClient::get(const std::string& url, double timeout_s) {
  return impl_->perform(url, {}, timeout_s, [](CURL* c) { curl_easy_setopt(c, CURLOPT_HTTPGET, 1L); });
}

}  // namespace tavelune::api
