/*
 * Passes GET and POST requests on to CallManager and fits the callers' narrower callbacks to its
 * own. Both request methods wrap their callbacks with the same two helpers, so an empty callback
 * is simply skipped when the call ends. The boolean that CallManager returns is dropped, which
 * leaves the callbacks as the way to learn the outcome.
 */
#include "remoting/CallManagerHttpCalls.h"

#include "remoting/CallManager.h"

namespace velto {

namespace {

CallManager::OnComplete completion(IHttpCalls::OnReply onReply) {
    return [onReply = std::move(onReply)](const rt::Value& result, const CallStats& stats) {
        if (onReply) {
            onReply(result, stats.totalTime);
        }
    };
}

// The order of arguments turns round here: the receiver gets the message first and then the code.
CallManager::OnError failure(IHttpCalls::OnError onError) {
    return [onError = std::move(onError)](const CallError& e, const CallStats&) {
        if (onError) {
            onError(e.msg, e.code);
        }
    };
}

}  // namespace

void CallManagerHttpCalls::get(const std::string& url, const rt::Value& params, OnReply onReply,
                               OnError onError, const rt::Value& options) {
    CallManager::httpGet(url, params, completion(std::move(onReply)), failure(std::move(onError)),
                         options);
}

void CallManagerHttpCalls::post(const std::string& url, const rt::Value& params, OnReply onReply,
                                OnError onError, const rt::Value& options) {
    CallManager::httpPost(url, params, completion(std::move(onReply)), failure(std::move(onError)),
                          options);
}

void CallManagerHttpCalls::addDedicatedLoader(const std::string& name, int count) {
    CallManager::addDedicatedLoader(name, count);
}

}  // namespace velto
