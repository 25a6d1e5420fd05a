#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/amf/RemotingEnvelope.h"
#include "platform/core/Value.h"
#include "platform/net/HttpTransport.h"

namespace velto::test {

// An HTTP transport that keeps every request until the test answers it, in any order.
// Requests to the gateway address are decoded as remoting packets.
class FakeHttpService : public rt::HttpTransport {
  public:
    struct Sent {
        Handle handle = 0;
        rt::HttpRequest request;
        Callback callback;
        bool remoting = false;
        std::string method;  // the remoting method without its service prefix
        rt::Array args;
        std::string authKey;  // the packet's header
        std::string responseUri;
    };

    explicit FakeHttpService(std::string gatewaySuffix = "/gateway")
        : gatewaySuffix_(std::move(gatewaySuffix)) {}

    Handle send(rt::HttpRequest request, Callback callback) override {
        Sent s;
        s.handle = next_++;
        s.callback = std::move(callback);
        const std::string& url = request.url;
        if (url.size() >= gatewaySuffix_.size() &&
            url.compare(url.size() - gatewaySuffix_.size(), gatewaySuffix_.size(),
                        gatewaySuffix_) == 0) {
            auto decoded = rt::amf::RemotingEnvelope::decode(
                reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
            EXPECT_TRUE(decoded.ok());
            if (decoded.ok()) {
                const auto& env = decoded.value();
                s.remoting = true;
                const auto& m = env.messages.at(0);
                s.method = m.targetUri.substr(m.targetUri.find('.') + 1);
                s.args = m.body.asArray();
                s.responseUri = m.responseUri;
                if (const auto* h = env.header("authKey")) {
                    s.authKey = h->value.toString();
                }
            }
        }
        s.request = std::move(request);
        sent.push_back(s.method.empty() ? s.request.url : s.method);
        pending.push_back(std::move(s));
        return pending.back().handle;
    }
    void cancel(Handle handle) override {
        std::erase_if(pending, [handle](const Sent& s) { return s.handle == handle; });
    }

    // Index of the first pending remoting call of that method, -1 when none.
    int findCall(const std::string& method) const {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (pending[i].remoting && pending[i].method == method) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Index of the first pending HTTP request whose URL contains `path`, -1 when none.
    int findRequest(const std::string& path) const {
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (!pending[i].remoting && pending[i].request.url.find(path) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    bool hasCall(const std::string& method) const { return findCall(method) >= 0; }
    int countCalls(const std::string& method) const {
        return static_cast<int>(std::count_if(pending.begin(), pending.end(), [&](const Sent& s) {
            return s.remoting && s.method == method;
        }));
    }
    const Sent& call(const std::string& method) const {
        int i = findCall(method);
        EXPECT_GE(i, 0) << "no pending call " << method;
        return pending.at(static_cast<std::size_t>(std::max(i, 0)));
    }

    // Answers the pending call of that method with a result, or with a fault.
    void reply(const std::string& method, const rt::Value& value, bool fault = false) {
        int i = findCall(method);
        ASSERT_GE(i, 0) << "no pending call " << method;
        Sent s = take(static_cast<std::size_t>(i));
        auto bytes = rt::amf::RemotingEnvelope::reply(s.responseUri, value, fault).encode();
        rt::HttpResponse r;
        r.status = 200;
        r.body.assign(bytes.begin(), bytes.end());
        s.callback(r);
    }
    void fault(const std::string& method, const std::string& code) {
        reply(method, rt::Value::object({{"faultCode", code}, {"faultString", code}}), true);
    }
    // Answers the pending HTTP request whose URL contains `path`.
    void replyHttp(const std::string& path, const std::string& body, int status = 200) {
        int i = findRequest(path);
        ASSERT_GE(i, 0) << "no pending request " << path;
        Sent s = take(static_cast<std::size_t>(i));
        rt::HttpResponse r;
        r.status = status;
        r.body = body;
        r.url = s.request.url;
        s.callback(r);
    }
    // Drops every pending request of no interest to a test (pings and the like).
    void dropRequests(const std::string& path) {
        std::erase_if(pending, [&](const Sent& s) {
            return !s.remoting && s.request.url.find(path) != std::string::npos;
        });
    }

    // The decoded fields of a form body (the last one of a repeated name wins).
    static rt::Value formFields(const std::string& body) {
        rt::Value out = rt::Value::object();
        std::size_t start = 0;
        while (start < body.size()) {
            std::size_t amp = body.find('&', start);
            std::string pair = body.substr(start, amp - start);
            std::size_t eq = pair.find('=');
            out.set(decode(pair.substr(0, eq)),
                    eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
            if (amp == std::string::npos) {
                break;
            }
            start = amp + 1;
        }
        return out;
    }
    static std::string decode(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') {
                out += ' ';
            } else if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    }

    std::vector<Sent> pending;
    // Every request in order: the remoting method, or the URL.
    std::vector<std::string> sent;

  private:
    Sent take(std::size_t i) {
        Sent s = std::move(pending.at(i));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        return s;
    }

    std::string gatewaySuffix_;
    Handle next_ = 1;
};

}  // namespace velto::test
