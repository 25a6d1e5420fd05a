#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// How far a streamed reply has come.
struct HttpProgress {
    int status = 0;
    std::size_t received = 0;
    // The length the server announced, when it did.
    std::optional<std::size_t> total;
};

// One HTTP request as the application hands it over.
struct HttpRequest {
    enum class Method { GET, POST, HEAD };

    Method method = Method::GET;
    // Absolute http or https URL, query included.
    std::string url;
    HttpHeaders headers;
    // POST only: the body bytes, sent as given.
    std::string body;
    // POST only: "" sends the body as a form ("application/x-www-form-urlencoded").
    std::string contentType;
    // Whole exchange, redirects included; 0 or less: no limit.
    double timeoutMs = 0;
    double connectTimeoutMs = 30000;
    // Replies longer than this fail with ERROR_REPLY_TOO_LARGE.
    std::size_t maxReplyBytes = std::size_t{64} << 20;
    // The cap for a reply read as text (configuration, text tables, service answers): it is
    // held whole and parsed, so it is bounded as the local text files are.
    static constexpr std::size_t MAX_TEXT_REPLY_BYTES = std::size_t{8} << 20;
    int maxRedirects = 5;
    // When set, the body of a successful (2xx) reply is handed over piece by piece as it
    // arrives, on the thread that pumps, always before the reply's own callback; the reply's
    // body then stays empty. A transport that cannot stream leaves the whole body in the reply.
    std::function<void(std::string_view piece, const HttpProgress& progress)> onData;
};

// What came back: a reply with any HTTP status, or a transport failure (errorId not 0).
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    // Reply bytes, text or binary alike.
    std::string body;
    // The URL that answered, after redirects.
    std::string url;
    // From sending to the opening of the connection (TLS handshake included), and to the end.
    double connectMs = 0;
    double totalMs = 0;
    int errorId = 0;
    std::string error;
    // A failure of trust (certificate, TLS) rather than of input/output.
    bool securityError = false;

    bool ok() const { return errorId == 0; }
    // The last header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
};

// Error ids of the HTTP layer, as a caller sees them in HttpResponse::errorId.
enum HttpError : int {
    ERROR_UNSUPPORTED_URL = 9001,
    ERROR_CONNECT_FAILED = 9002,
    ERROR_TIMED_OUT = 9003,
    ERROR_SECURITY = 9004,
    ERROR_REPLY_TOO_LARGE = 9005,
    ERROR_IO = 9006,
    ERROR_TOO_MANY_REDIRECTS = 9007,
};

// Sends requests and delivers their replies, always later and on the thread that pumps it,
// never from inside `send`. Tests replace the real one with a fake.
class HttpTransport {
  public:
    using Handle = std::uint64_t;
    using Callback = std::function<void(const HttpResponse&)>;

    virtual ~HttpTransport() = default;
    // The callback runs exactly once unless the request is cancelled first. Handles start at 1.
    virtual Handle send(HttpRequest request, Callback callback) = 0;
    // Drops the request; its callback never runs. Unknown or finished handles are ignored.
    virtual void cancel(Handle handle) = 0;

    // The transport the application uses: the one installed, else a process-wide
    // CurlTransport pumped by the frame host.
    static HttpTransport& current();
    // Installs a transport (nullptr restores the default). The caller keeps ownership.
    static void install(HttpTransport* transport);
};

}  // namespace rt
