/*
 * Sends HTTP requests through one libcurl multi handle and runs callbacks only from pump. send
 * checks a request and lets start configure its Transfer; pump drives curl, hands streamed pieces
 * to onData and gives finished transfers to finishHop, which either starts the next redirect hop
 * or queues the reply in ready_. Failures pass through fail into the same queue, so a caller gets
 * its handle before its callback can run. transfers_ owns the running requests, and a request
 * leaves it when its outcome is queued or it is cancelled.
 */
#include "platform/net/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/core/FramePumps.h"
#include "platform/net/Url.h"

namespace rt {

namespace {

CURLM* multiOf(void* p) {
    return static_cast<CURLM*>(p);
}

// Header names compare without case, so "Content-Type" equals "content-type". The sizes are
// checked first because std::equal would otherwise read past a shorter b.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) {
        return "";
    }
    // With "  a b\r\n", b is 2 and e is 4, so three characters remain: "a b".
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Names must be visible ASCII without a colon. A line break in a value would begin another header,
// and a NUL would cut the line where it is passed as a C string. An empty value is accepted.
bool validHeader(const std::string& name, const std::string& value) {
    if (name.empty()) {
        return false;
    }
    for (unsigned char c : name) {
        if (c <= ' ' || c == ':' || c >= 127) {
            return false;
        }
    }
    return value.find_first_of("\r\n", 0) == std::string::npos &&
           value.find('\0') == std::string::npos;
}

const char* describe(int errorId) {
    switch (errorId) {
        case ERROR_UNSUPPORTED_URL:
            return "unsupported URL";
        case ERROR_CONNECT_FAILED:
            return "connection failed";
        case ERROR_TIMED_OUT:
            return "timed out";
        case ERROR_SECURITY:
            return "security error";
        case ERROR_REPLY_TOO_LARGE:
            return "reply too large";
        case ERROR_TOO_MANY_REDIRECTS:
            return "too many redirects";
        default:
            return "stream error";
    }
}

int errorIdOf(CURLcode code, bool tooLarge) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return ERROR_UNSUPPORTED_URL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return ERROR_CONNECT_FAILED;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_TIMED_OUT;
        // This group becomes ERROR_SECURITY, which makes fail set securityError as well.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED:
            return ERROR_SECURITY;
        case CURLE_FILESIZE_EXCEEDED:
            return ERROR_REPLY_TOO_LARGE;
        // curl reports this when onBody takes fewer bytes than offered, so tooLarge is needed to
        // tell the size limit from other write failures.
        case CURLE_WRITE_ERROR:
            return tooLarge ? ERROR_REPLY_TOO_LARGE : ERROR_IO;
        default:
            return ERROR_IO;
    }
}

}  // namespace

// Searches from the back, so the last of several equal names wins. A header that is present but
// empty gives "", not nullopt.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
        if (sameText(it->first, name)) {
            return it->second;
        }
    }
    return std::nullopt;
}

// One request through all its redirect hops. curl holds this object's address, so it must not move
// and must outlive the easy handle: the map stores it by pointer, and release comes before erase.
struct CurlTransport::Transfer {
    Handle handle = 0;
    HttpRequest request;
    Callback callback;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    // curl writes its message here while the handle lives. start empties it, so finishHop can tell
    // whether this hop left one.
    char errbuf[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;
    // Streamed replies: bytes not handed over yet, and the count of this hop's body.
    std::string pending;
    std::size_t received = 0;
    // Bytes already given to onData; it lags behind received while pending holds some.
    std::size_t delivered = 0;
    int redirects = 0;
    bool connected = false;
    double elapsedMs = 0;  // of the hops before the current one

    // Returning less than n makes curl abort the transfer. The limit is inclusive: with
    // maxReplyBytes 100 and 80 received, 20 more are kept and 21 abort. curl has already unpacked
    // the data, so a small compressed reply that grows too large is stopped too.
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        if (t->received + n > t->request.maxReplyBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->received += n;
        (t->request.onData ? t->pending : t->response.body).append(data, n);
        return n;
    }

    // curl passes one header line per call, without a terminating NUL. Lines with no colon, such
    // as the blank one ending the headers, are ignored.
    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        std::string_view line(data, n);
        // A status line starts a new response (after "100 Continue"), so headers start over.
        if (line.rfind("HTTP/", 0) == 0) {
            t->response.headers.clear();
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            // Splits at the first colon only, so "X: a:b" gives "X" and "a:b".
            t->response.headers.emplace_back(trim(line.substr(0, colon)),
                                             trim(line.substr(colon + 1)));
        }
        return n;
    }
};

CurlTransport::CurlTransport() {
    static std::once_flag once;
    // curl's global setup must come before its other calls, and it runs once however many
    // transports are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

// The pump goes first because its lambda holds this. Easy handles must leave the multi handle
// before that is cleaned up. Callbacks still waiting are dropped without being called.
CurlTransport::~CurlTransport() {
    if (pumpId_) {
        FramePumps::remove(pumpId_);
    }
    for (auto& [h, t] : transfers_) {
        release(*t);
    }
    transfers_.clear();
    ready_.clear();
    curl_multi_cleanup(multiOf(multi_));
}

// Can be called repeatedly: a pump is added only if there is none yet or the list no longer has
// it. pump(0) does not wait, so a frame is not held up.
void CurlTransport::attachToFramePumps() {
    if (!pumpId_ || !FramePumps::has(pumpId_)) {
        pumpId_ = FramePumps::add("http", [this] { pump(0); });
    }
}

// Returns a handle even for a refused request, whose error arrives through the callback at a later
// pump.
HttpTransport::Handle CurlTransport::send(HttpRequest request, Callback callback) {
    Handle handle = nextHandle_++;
    if (!Url::isHttp(request.url)) {
        fail(handle, std::move(callback), ERROR_UNSUPPORTED_URL, "only http and https");
        return handle;
    }
    for (const auto& [name, value] : request.headers) {
        if (!validHeader(name, value)) {
            fail(handle, std::move(callback), ERROR_IO, "invalid request header");
            return handle;
        }
    }
    if (!validHeader("Content-Type", request.contentType)) {
        fail(handle, std::move(callback), ERROR_IO, "invalid content type");
        return handle;
    }
    auto t = std::make_unique<Transfer>();
    t->handle = handle;
    t->request = std::move(request);
    t->callback = std::move(callback);
    t->easy = curl_easy_init();
    // Stays valid after the move below, which passes on the pointer and leaves the Transfer in
    // place.
    Transfer& ref = *t;
    transfers_.emplace(handle, std::move(t));
    if (!start(ref)) {
        // Taken out first, because erase destroys the Transfer together with its callback.
        Callback cb = std::move(ref.callback);
        release(ref);
        transfers_.erase(handle);
        fail(handle, std::move(cb), ERROR_IO, "could not start the transfer");
        return handle;
    }
    // The request leaves now, not at the next frame's pump; its reply still comes by a pump.
    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    return handle;
}

// Sets up one hop and adds it to the multi handle. It serves the first request and each redirect
// after curl_easy_reset, so every option must be set here again. On false the caller has to
// release the transfer and report the failure.
bool CurlTransport::start(Transfer& t) {
    CURL* e = t.easy;
    if (!e) {
        return false;
    }
    const HttpRequest& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, since signal handlers belong to the whole
    // process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host that was asked for.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // finishHop follows redirects itself; if curl did, its checks on origin, method and headers
    // would be bypassed.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Encodings a server makes quickly: brotli at its usual level took 0.6 s to pack a
    // 380 KB start-up file, far longer than sending it.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    // Stops a reply whose announced length is over the limit; one without a length is caught in
    // onBody.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxReplyBytes));
    if (r.connectTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeoutMs));
    }
    if (r.timeoutMs > 0) {
        // The timeout covers all hops together: of 5000 ms with 4200 used, 800 remain. The floor
        // of 1 matters because curl reads 0 as no timeout.
        long left = std::max(1L, static_cast<long>(r.timeoutMs - t.elapsedMs));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, left);
    }
    switch (r.method) {
        case HttpRequest::Method::GET:
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case HttpRequest::Method::HEAD:
            // Sends HEAD and keeps curl from waiting for the body that a length header may
            // announce.
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
            break;
        case HttpRequest::Method::POST:
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(r.body.size()));
            // curl does not copy the body, so request.body must stay unchanged until the hop ends.
            // The explicit size above lets it contain NUL bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            break;
    }
    // Drops the previous hop's list, which the handle forgot when it was reset. On the first hop
    // the list is null and this does nothing.
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
    auto addLine = [&t](const std::string& line) {
        // A failed append returns null and leaves the old list intact, so the result is stored
        // only on success.
        if (auto* l = curl_slist_append(t.headerList, line.c_str())) {
            t.headerList = l;
        }
    };
    for (const auto& [name, value] : r.headers) {
        // "Name;" is how curl is told to send a header with an empty value.
        addLine(value.empty() ? name + ";" : name + ": " + value);
    }
    // If no type is given, curl labels a POST body application/x-www-form-urlencoded on its own.
    if (r.method == HttpRequest::Method::POST && !r.contentType.empty()) {
        addLine("Content-Type: " + r.contentType);
    }
    // A name with nothing after the colon removes that header. Otherwise curl may send "Expect:
    // 100-continue" with larger bodies and pause for the server's answer.
    addLine("Expect:");
    // The list is not copied either; it has to live until the handle is done with it.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    // Body, headers and byte counts begin anew with each hop, while elapsedMs, redirects and the
    // connect time carry on.
    t.response.headers.clear();
    t.response.body.clear();
    t.pending.clear();
    t.received = 0;
    t.delivered = 0;
    t.tooLarge = false;
    t.errbuf[0] = 0;
    return curl_multi_add_handle(multiOf(multi_), e) == CURLM_OK;
}

void CurlTransport::pump(int waitMs) {
    // Waits only if no reply is ready and something is running; activity on a connection ends the
    // wait early.
    if (waitMs > 0 && ready_.empty() && !transfers_.empty()) {
        curl_multi_poll(multiOf(multi_), nullptr, 0, waitMs, nullptr);
    }
    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    // Collect first: the messages do not survive removing their handles.
    std::vector<std::pair<Handle, CURLcode>> done;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (t) {
            // Stores the handle number, not the pointer, because a receiver run by deliverPieces
            // may cancel and destroy this transfer. The lookup below then skips it.
            done.emplace_back(t->handle, msg->data.result);
        }
    }
    // Must precede finishHop, which destroys finished transfers along with their pending bytes.
    deliverPieces();
    for (auto [handle, code] : done) {
        auto it = transfers_.find(handle);
        if (it != transfers_.end()) {
            finishHop(*it->second, code);
        }
    }
    // Only what is ready now: a callback that sends again waits for the next pump.
    for (std::size_t n = ready_.size(); n > 0 && !ready_.empty(); --n) {
        // Moved out and popped before the call, as the callback may send or cancel and so change
        // ready_.
        Ready r = std::move(ready_.front());
        ready_.pop_front();
        if (r.callback) {
            r.callback(r.response);
        }
    }
}

// Hands each streaming transfer's pending bytes to its onData. The handles are listed first
// because a receiver may send or cancel, which would upset a loop over transfers_ itself.
void CurlTransport::deliverPieces() {
    std::vector<Handle> streaming;
    for (auto& [handle, t] : transfers_) {
        if (!t->pending.empty()) {
            streaming.push_back(handle);
        }
    }
    for (Handle handle : streaming) {
        auto it = transfers_.find(handle);
        if (it == transfers_.end()) {
            continue;  // cancelled by an earlier piece's receiver
        }
        Transfer& t = *it->second;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Only 2xx content reaches onData. Bytes of a 404 join response.body, while those of a 302
        // are dropped.
        if (status < 200 || status >= 300) {
            // Not the reply's content (a redirect's or an error's body): kept for the reply.
            if (status < 300 || status >= 400) {
                t.response.body += t.pending;
            }
            t.pending.clear();
            continue;
        }
        HttpProgress progress;
        progress.status = static_cast<int>(status);
        t.delivered += t.pending.size();
        progress.received = t.delivered;
        // Stays -1 when the server gave no length, and total is then left alone. For a compressed
        // reply the length counts packed bytes but received counts unpacked ones, so received can
        // exceed total.
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0) {
            progress.total = static_cast<std::size_t>(length);
        }
        std::string piece = std::move(t.pending);
        t.pending.clear();
        // Piece and function are local copies, since the receiver may cancel its own transfer; t
        // must not be touched after the call.
        auto receiver = t.request.onData;
        receiver(piece, progress);
    }
}

// Ends one hop. Unless a redirect restarts it, t is destroyed on the way out, so whatever is
// needed after erase is first moved or copied into locals.
void CurlTransport::finishHop(Transfer& t, int rawCode) {
    auto code = static_cast<CURLcode>(rawCode);
    CURL* e = t.easy;
    // The handle must leave the multi handle before start can add it again; its timings and status
    // remain readable.
    curl_multi_remove_handle(multiOf(multi_), e);
    curl_off_t connectUs = 0, tlsUs = 0, totalUs = 0;
    curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connectUs);
    curl_easy_getinfo(e, CURLINFO_APPCONNECT_TIME_T, &tlsUs);
    curl_easy_getinfo(e, CURLINFO_TOTAL_TIME_T, &totalUs);
    // Recorded once, for the first hop that connected. A reused connection can report zero times,
    // hence the test for CURLE_OK.
    if (!t.connected && (connectUs > 0 || tlsUs > 0 || code == CURLE_OK)) {
        t.connected = true;
        // Both times count from the start of the hop and the TLS one is 0 for plain http, so the
        // larger is taken: 20000 and 55000 µs give 55 ms plus earlier hops.
        t.response.connectMs = t.elapsedMs + static_cast<double>(std::max(connectUs, tlsUs)) / 1000;
    }
    t.elapsedMs += static_cast<double>(totalUs) / 1000;
    t.response.totalMs = t.elapsedMs;

    Handle handle = t.handle;
    if (code != CURLE_OK) {
        int id = errorIdOf(code, t.tooLarge);
        // Copied into a string because errbuf disappears with the Transfer.
        std::string detail = t.errbuf[0] ? t.errbuf : curl_easy_strerror(code);
        Callback cb = std::move(t.callback);
        release(t);
        transfers_.erase(handle);
        fail(handle, std::move(cb), id, detail);
        return;
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    // curl gives the target as a full URL even when the Location header was relative. A redirect
    // status without a target is treated as an ordinary reply.
    curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
    const bool redirect =
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
        location && *location;
    if (redirect) {
        // Copied, since the text belongs to the easy handle and would not survive its reset or
        // cleanup.
        std::string next = location;
        // With maxRedirects 0 the first redirect already fails; with 5, the sixth does.
        if (t.redirects >= t.request.maxRedirects) {
            Callback cb = std::move(t.callback);
            release(t);
            transfers_.erase(handle);
            fail(handle, std::move(cb), ERROR_TOO_MANY_REDIRECTS, next);
            return;
        }
        if (!Url::isHttp(next)) {
            Callback cb = std::move(t.callback);
            release(t);
            transfers_.erase(handle);
            fail(handle, std::move(cb), ERROR_UNSUPPORTED_URL, "redirected to another scheme");
            return;
        }
        // 307 and 308 repeat the request as it was; the other three turn a POST into a GET without
        // a body.
        const bool keepsMethod = status == 307 || status == 308;
        const bool crossOrigin = Url::origin(next) != Url::origin(t.request.url);
        // A body is meant for its own origin as much as the headers are (a remoting packet
        // carries the session key inside): a POST is never sent again to another origin.
        if (crossOrigin && keepsMethod && t.request.method == HttpRequest::Method::POST) {
            Callback cb = std::move(t.callback);
            release(t);
            transfers_.erase(handle);
            fail(handle, std::move(cb), ERROR_SECURITY, "POST redirected to another origin");
            return;
        }
        ++t.redirects;
        // The request's headers (the session key among them) are meant for its own origin.
        if (crossOrigin) {
            // Cleared for good: a later hop back to the first origin goes without them too.
            t.request.headers.clear();
        }
        if (t.request.method == HttpRequest::Method::POST && !keepsMethod) {
            t.request.method = HttpRequest::Method::GET;
            t.request.body.clear();
            t.request.contentType.clear();
        }
        t.request.url = next;
        // Wipes the options but keeps curl's open connections.
        curl_easy_reset(e);
        // The transfer keeps its handle number, so cancel still works across redirects.
        if (start(t)) {
            return;
        }
        Callback cb = std::move(t.callback);
        release(t);
        transfers_.erase(handle);
        fail(handle, std::move(cb), ERROR_IO, "could not follow the redirect");
        return;
    }
    // Every completed status ends here, so a 404 or 500 arrives as a reply and not through fail.
    // url is that of the last hop.
    HttpResponse response = std::move(t.response);
    response.status = static_cast<int>(status);
    response.url = t.request.url;
    Callback cb = std::move(t.callback);
    release(t);
    transfers_.erase(handle);
    ready_.push_back({handle, std::move(cb), std::move(response)});
}

// Queues an error reply for the next pump instead of calling back at once. The text reads "Error
// #", the number, its description and, if there is one, the detail in brackets.
void CurlTransport::fail(Handle handle, Callback callback, int errorId, const std::string& detail) {
    HttpResponse r;
    r.errorId = errorId;
    r.securityError = errorId == ERROR_SECURITY;
    r.error = "Error #" + std::to_string(errorId) + ": " + describe(errorId);
    if (!detail.empty()) {
        r.error += " (" + trim(detail) + ")";
    }
    ready_.push_back({handle, std::move(callback), std::move(r)});
}

// Frees the curl side only; the caller erases the map entry. The header list goes last because the
// easy handle refers to it. Removing a handle that finishHop already removed does nothing, and
// neither does a second release.
void CurlTransport::release(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(multiOf(multi_), t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
}

// Covers a running transfer as well as a reply still queued; in both cases the callback is dropped
// uncalled. An unknown handle changes nothing.
void CurlTransport::cancel(Handle handle) {
    if (auto it = transfers_.find(handle); it != transfers_.end()) {
        release(*it->second);
        transfers_.erase(it);
        return;
    }
    ready_.erase(std::remove_if(ready_.begin(), ready_.end(),
                                [handle](const Ready& r) { return r.handle == handle; }),
                 ready_.end());
}

namespace {
// Not owned here; null selects the fallback.
HttpTransport* installedTransport = nullptr;
}

HttpTransport& HttpTransport::current() {
    if (installedTransport) {
        return *installedTransport;
    }
    // Never destroyed: loaders of other static lifetimes cancel their transfers from their
    // destructors at exit, which may run after this one's would have.
    static CurlTransport* fallback = new CurlTransport;
    // Again each time: a test may have cleared the pumps.
    fallback->attachToFramePumps();
    return *fallback;
}

// The caller keeps ownership, so the transport must stay alive while installed. Null brings back
// the curl fallback.
void HttpTransport::install(HttpTransport* transport) {
    installedTransport = transport;
}

}  // namespace rt
