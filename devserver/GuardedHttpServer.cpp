/*
 * One thread owns the connections and moves each between waiting, reading, being answered and
 * draining, while a pool of workers runs the handlers. A request goes from readFrom to advance,
 * which queues it once it is whole; work answers it on the socket, queues the outcome and writes
 * to wake_, and finish then keeps or drops the connection. Requests and outcomes cross between the
 * threads through jobs_ and done_, under mutex_. The connection tables have no lock: the loop
 * thread alone uses them while it runs, and halt clears them after joining the threads.
 */
#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "RequestFramer.h"

namespace devserver {

namespace {

// Turns of waiting, so that a deadline on the server's clock and the server's halt are seen.
constexpr int SLICE_MS = 50;
// Connections accepted in one turn of the loop, so that a burst cannot starve the others.
constexpr int ACCEPTS_PER_TURN = 512;
constexpr std::size_t READ_BYTES = 64 * 1024;

// Monotonic, so a change of the system's date moves no deadline; the microseconds are kept as a
// fraction.
double steadyMs() {
    using namespace std::chrono;
    return static_cast<double>(
               duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) /
           1000.0;
}

// For a family other than IPv4 and IPv6 the text is empty and `port` keeps the caller's value.
std::string addressOf(const sockaddr_storage& addr, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    return text;
}

// A short answer that ends the connection, written at once or not at all.
void sendFinal(int fd, const char* status) {
    std::string reply =
        std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] auto sent =
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A worker's view of one connection: the request the loop read whole, and the socket to answer
// on, each write within the write limit.
class HandedRequestStream : public httplib::Stream {
  public:
    HandedRequestStream(const GuardedHttpServer& server, int fd, std::string request)
        : server_(server), fd_(fd), request_(std::move(request)) {}

    // Bytes left unread mean that the framer and the library disagree on where the request ends,
    // so work does not keep such a connection.
    bool consumedAll() const { return pos_ == request_.size(); }

    // Reads never wait: past the request they end.
    bool is_readable() const override { return true; }
    bool is_writable() const override {
        return waitFor(POLLOUT, server_.now() + GuardedHttpServer::WRITE_MS);
    }

    // At the end of the request n is 0, which the caller sees as the end of the stream.
    ssize_t read(char* ptr, size_t size) override {
        std::size_t n = std::min(size, request_.size() - pos_);
        std::memcpy(ptr, request_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    // May send only part of the data and return that count. The time limit starts afresh whenever
    // the socket is full, so it bounds each wait, not the whole response. MSG_NOSIGNAL turns a
    // vanished peer into an error instead of a SIGPIPE that would end the process.
    ssize_t write(const char* ptr, size_t size) override {
        while (true) {
            ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                return n;
            }
            if (errno == EINTR) {
                continue;
            }
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !is_writable()) {
                return -1;
            }
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            ip = addressOf(addr, port);
        }
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            ip = addressOf(addr, port);
        }
    }
    socket_t socket() const override { return fd_; }

  private:
    // Polls in short slices because the server's clock may be a replaced one that poll's own
    // timeout knows nothing of, and because halt has to be noticed midway.
    bool waitFor(short events, double until) const {
        while (server_.now() < until && !server_.halting()) {
            pollfd p{fd_, events, 0};
            int r = ::poll(&p, 1, SLICE_MS);
            if (r > 0) {
                return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
            }
            if (r < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    const GuardedHttpServer& server_;
    int fd_;
    std::string request_;
    std::size_t pos_ = 0;
};

}  // namespace

GuardedHttpServer::GuardedHttpServer() = default;

GuardedHttpServer::~GuardedHttpServer() {
    // The threads use the members, and destroying a std::thread that is still joinable ends the
    // process.
    halt();
}

// Both the loop and the workers waiting to write call this, so a replaced clock must bear calls
// from several threads at once.
double GuardedHttpServer::now() const {
    return clock_ ? clock_() : steadyMs();
}

// Also returns 0, and changes nothing, when the server is already running.
int GuardedHttpServer::serve(int port) {
    if (loop_.joinable()) {
        return 0;
    }
    int bound = port == 0 ? bind_to_any_port("127.0.0.1") : port;
    if (bound <= 0 || (port != 0 && !bind_to_port("127.0.0.1", port))) {
        return 0;
    }
    const int listening = svr_sock_;
    // cpp-httplib listens with a backlog of 5, too few for a burst of connections.
    ::listen(listening, SOMAXCONN);
    ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
    // Room for every connection within the descriptors the process may open, with some left
    // for the rest of the server.
    rlimit files{};
    // With a limit of 1024 descriptors this allows 768 connections; with 65536 the fixed maximum
    // of 16384 applies.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        maxConnections_ = std::min<std::size_t>(MAX_CONNECTIONS, files.rlim_cur * 3 / 4);
    }
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int fd : {listening, wake_}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
    }
    // Reset before any thread starts, since a former halt leaves halting_ true and the new threads
    // would leave at once.
    acceptPaused_ = false;
    halting_ = false;
    for (int i = 0; i < WORKERS; ++i) {
        workers_.emplace_back([this] { work(); });
    }
    loop_ = std::thread([this] { loop(); });
    return bound;
}

// The order matters: the loop ends first so that nothing accepts or queues any more, then the
// workers, and only then are the descriptors they use closed. It must not be called from a
// handler, as a worker would then join itself. A repeated call finds no joinable loop and returns.
void GuardedHttpServer::halt() {
    if (!loop_.joinable()) {
        return;
    }
    halting_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    loop_.join();
    // A response being streamed stops once the listening socket is gone.
    socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
    if (listening != INVALID_SOCKET) {
        ::shutdown(listening, SHUT_RDWR);
        ::close(listening);
    }
    {
        // halting_ was set without the lock. Taking it here means that a worker which has just
        // seen the flag false is already waiting, so it cannot miss the notification.
        std::lock_guard lock(mutex_);
        jobReady_.notify_all();
    }
    for (auto& w : workers_) {
        w.join();
    }
    workers_.clear();
    // Workers send on these descriptors; closed any earlier, a number could be reused and an
    // answer reach the wrong peer.
    for (auto& [fd, c] : conns_) {
        ::close(fd);
    }
    conns_.clear();
    perPeer_.clear();
    jobs_.clear();
    done_.clear();
    heldBytes_ = 0;
    // wake_ is written by workers even after the loop has ended, so it too is closed after they
    // are joined.
    for (int* fd : {&epoll_, &wake_, &spare_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void GuardedHttpServer::loop() {
    std::vector<epoll_event> events(256);
    const int listening = svr_sock_;
    while (!halting_) {
        // The timeout lets deadlines expire even when no socket has an event.
        int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), SLICE_MS);
        for (int i = 0; i < n && !halting_; ++i) {
            int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == listening) {
                acceptAll();
            } else if (fd == wake_) {
                // One read resets the counter however many workers have written, so the whole of
                // done_ has to be taken for it.
                std::uint64_t count = 0;
                [[maybe_unused]] auto got = ::read(wake_, &count, sizeof count);
                std::vector<Done> done;
                {
                    std::lock_guard lock(mutex_);
                    // Swapped out so that finish runs without the lock: it can reach advance,
                    // which takes mutex_ itself and would deadlock.
                    done.swap(done_);
                }
                for (const Done& d : done) {
                    finish(d);
                }
            } else if (auto it = conns_.find(fd); it != conns_.end()) {
                // The lookup is needed because an earlier event of this batch may have dropped the
                // connection. If a newcomer already has the same number, the read merely finds
                // nothing yet.
                readFrom(it->second);
            }
        }
        // The pace of the scans follows the real clock and the deadlines follow now(), so a
        // replaced clock that stands still or jumps is still looked at about every 50 ms.
        if (double t = steadyMs(); t - lastScan_ >= SLICE_MS) {
            lastScan_ = t;
            expire(now());
        }
    }
}

void GuardedHttpServer::acceptAll() {
    for (int turn = 0; turn < ACCEPTS_PER_TURN; ++turn) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(svr_sock_, reinterpret_cast<sockaddr*>(&addr), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: the spare one makes room to take the newcomer and refuse
                // it, rather than leave it waiting in the backlog.
                if (spare_ >= 0) {
                    ::close(spare_);
                    // If reopening fails below, this stays -1 and the next shortage pauses
                    // accepting instead.
                    spare_ = -1;
                    int refused = ::accept4(svr_sock_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (refused >= 0) {
                        refuse(refused);
                    }
                    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    continue;
                }
                // Not even that: the listening socket rests until a connection closes.
                epoll_ctl(epoll_, EPOLL_CTL_DEL, svr_sock_, nullptr);
                // Left registered, the socket would stay readable and make the loop spin. drop
                // clears the flag and registers it again.
                acceptPaused_ = true;
            }
            return;
        }
        int port = 0;
        std::string peer = addressOf(addr, port);
        auto count = perPeer_.find(peer);
        // With a cap of 4096, an address holding 4096 connections has its next one refused,
        // whatever room is left in total.
        if (conns_.size() >= maxConnections_ ||
            (count != perPeer_.end() && count->second >= maxPerPeer_)) {
            refuse(fd);
            continue;
        }
        int on = 1;
        // Sends small pieces of a response at once instead of holding them back for an
        // acknowledgement.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Connection c;
        c.fd = fd;
        c.peer = peer;
        c.deadline = now() + idleMs_;
        ++perPeer_[peer];
        // References to map elements survive other insertions and erasures, so the Connection&
        // passed around stays valid until that very entry is erased.
        watch(conns_.emplace(fd, std::move(c)).first->second, true);
    }
}

// For a socket that was never entered in conns_: drop would not find it and would leave it open.
void GuardedHttpServer::refuse(int fd) {
    sendFinal(fd, "503 Service Unavailable");
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// Registration is level-triggered, so a connection whose bytes are left unread on purpose has to
// be removed, or it would wake the loop again and again. Removal also silences hang-ups, which
// epoll reports whatever the mask.
void GuardedHttpServer::watch(Connection& c, bool on) {
    if (c.watched == on) {
        return;
    }
    c.watched = on;
    if (on) {
        epoll_event e{};
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.fd = c.fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &e);
    } else {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    }
}

void GuardedHttpServer::hold(Connection& c, std::size_t bytes) {
    // From a total of 1000 with 300 held here, holding 500 gives 1200. Subtracting first cannot
    // wrap, as c.held is part of the total.
    heldBytes_ = heldBytes_ - c.held + bytes;
    c.held = bytes;
}

// The connection may be erased by the time this returns, so callers must not use `c` afterwards.
void GuardedHttpServer::readFrom(Connection& c) {
    if (c.phase == Phase::WORKING) {
        return;
    }
    char buf[READ_BYTES];
    // A bounded share of the loop for each connection in each turn.
    for (int turn = 0; turn < 64; ++turn) {
        // At most 64 reads of 64 KiB, 4 MiB, for one event; what remains raises the event again.
        ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            // The deadline is not renewed, so a peer that keeps sending is still dropped in the
            // end.
            if (c.phase == Phase::DRAINING) {
                continue;
            }
            // Only the first byte sets this deadline. Later ones do not extend it, so trickling
            // bytes gains a peer no time.
            if (c.phase == Phase::IDLE) {
                c.phase = Phase::READING;
                c.deadline = now() + headerMs_;
            }
            // Tested before the append, so the total never passes the limit through this read.
            if (heldBytes_ + static_cast<std::size_t>(n) > MAX_HELD_BYTES) {
                answerAndDrain(c, "503 Service Unavailable");
                return;
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            hold(c, c.in.size());
            // A short read means the socket is empty for now; a close that follows raises an event
            // of its own.
            if (static_cast<std::size_t>(n) < sizeof buf) {
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // The peer is done sending (or gone): a whole request it sent is still answered.
        if (n < 0 || c.phase != Phase::READING) {
            // Nothing can be answered here: the read failed, no request had begun, or the refusal
            // was already sent.
            drop(c.fd);
            return;
        }
        // An ended stream stays readable for ever, so the connection is no longer watched, but
        // what has arrived still goes through advance.
        c.peerClosed = true;
        watch(c, false);
        break;
    }
    if (c.phase == Phase::READING) {
        advance(c);
    }
}

// Can drop the connection, so `c` may be gone on return.
void GuardedHttpServer::advance(Connection& c) {
    auto f = RequestFramer::frame(c.in, MAX_HEADER_BYTES, payload_max_length_);
    switch (f.kind) {
        case RequestFramer::Kind::BAD:
            answerAndDrain(c, "400 Bad Request");
            return;
        case RequestFramer::Kind::TOO_LARGE:
            answerAndDrain(c, "413 Payload Too Large");
            return;
        case RequestFramer::Kind::INCOMPLETE:
            // The rest of the request can no longer come.
            if (c.peerClosed) {
                drop(c.fd);
                return;
            }
            // Moves from the header deadline to the body deadline once; without the flag each new
            // piece of the body would renew it.
            if (f.headerBytes > 0 && !c.headersDone) {
                c.headersDone = true;
                c.deadline = now() + bodyMs_;
            }
            // The client may hold its body back until it gets this; the flag keeps later pieces
            // from sending it again.
            if (f.expectsContinue && !c.continueSent) {
                c.continueSent = true;
                static constexpr char CONTINUE[] = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] auto sent =
                    ::send(c.fd, CONTINUE, sizeof CONTINUE - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            return;
        case RequestFramer::Kind::COMPLETE:
            break;
    }
    Job job;
    job.fd = c.fd;
    // Bytes past the request belong to the next one and stay in c.in. c.held is left as it was, so
    // with 700 bytes buffered and a request of 500, all 700 count until finish lowers it to 200.
    if (f.length == c.in.size()) {
        job.request = std::move(c.in);
        c.in.clear();
    } else {
        job.request = c.in.substr(0, f.length);
        c.in.erase(0, f.length);
    }
    // The loop has answered the Expect already.
    if (f.expectsContinue) {
        job.request.erase(f.expectAt, f.expectBytes);
    }
    // With a limit of 5 requests and 4 served, this fifth one is the last.
    job.last = c.peerClosed || c.served + 1 >= keep_alive_max_count_;
    // This phase also exempts the connection from expire, so its descriptor is not closed while a
    // worker answers on it.
    c.phase = Phase::WORKING;
    watch(c, false);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    jobReady_.notify_one();
}

void GuardedHttpServer::finish(const Done& done) {
    auto it = conns_.find(done.fd);
    if (it == conns_.end()) {
        return;
    }
    Connection& c = it->second;
    ++c.served;
    // Only now are the answered request's bytes given back to the total.
    hold(c, c.in.size());
    if (!done.keep || c.peerClosed) {
        drop(c.fd);
        return;
    }
    c.headersDone = false;
    c.continueSent = false;
    // Comes before advance, which may refuse the next request and then needs the socket watched to
    // drain it.
    watch(c, true);
    if (c.in.empty()) {
        c.phase = Phase::IDLE;
        c.deadline = now() + idleMs_;
        return;
    }
    c.phase = Phase::READING;
    c.deadline = now() + headerMs_;
    // Bytes already read raise no new event, so a request that waits in the buffer has to be tried
    // here.
    advance(c);
}

void GuardedHttpServer::answerAndDrain(Connection& c, const char* status) {
    sendFinal(c.fd, status);
    ::shutdown(c.fd, SHUT_WR);
    c.in.clear();
    c.in.shrink_to_fit();
    hold(c, 0);
    // The stream has ended, so there is nothing left to drain.
    if (c.peerClosed) {
        drop(c.fd);
        return;
    }
    // What the peer still sends is read and dropped for a while, so that it can read the answer
    // rather than lose it to a reset.
    c.phase = Phase::DRAINING;
    c.deadline = now() + bodyMs_;
}

void GuardedHttpServer::expire(double at) {
    // Collected first, because drop erases from the map being walked.
    std::vector<int> late;
    for (auto& [fd, c] : conns_) {
        if (c.phase != Phase::WORKING && at >= c.deadline) {
            late.push_back(fd);
        }
    }
    for (int fd : late) {
        Connection& c = conns_.at(fd);
        // An idle peer has asked nothing and a draining one has its answer, so both are closed
        // silently.
        if (c.phase == Phase::READING) {
            sendFinal(fd, "408 Request Timeout");
        }
        drop(fd);
    }
}

// Undoes all that acceptAll counted and registered. An unknown descriptor is ignored.
void GuardedHttpServer::drop(int fd) {
    auto it = conns_.find(fd);
    if (it == conns_.end()) {
        return;
    }
    Connection& c = it->second;
    watch(c, false);
    ::close(fd);
    heldBytes_ -= c.held;
    // Addresses without connections are removed, or the map would grow with every peer ever seen.
    if (auto count = perPeer_.find(c.peer); count != perPeer_.end() && --count->second == 0) {
        perPeer_.erase(count);
    }
    conns_.erase(it);
    // A descriptor has just come free, so accepting can resume.
    if (acceptPaused_) {
        acceptPaused_ = false;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = svr_sock_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, svr_sock_, &e);
    }
}

void GuardedHttpServer::work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [this] { return halting_ || !jobs_.empty(); });
            // Halting wins over queued jobs, which halt then discards unanswered.
            if (halting_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        HandedRequestStream stream(*this, job.fd, std::move(job.request));
        bool closed = false;
        // Runs without the lock, so a slow handler holds up neither the loop nor the other
        // workers.
        bool ok = process_request(stream, job.last, closed, nullptr);
        Done done{job.fd, ok && !closed && !job.last && stream.consumedAll()};
        {
            std::lock_guard lock(mutex_);
            done_.push_back(done);
        }
        // Written after the outcome is queued, so the loop finds it there when it wakes.
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    }
}

}  // namespace devserver
