/*
 * Hands a request to CallManager and adapts its two callbacks: an empty one is skipped, and an
 * error is reduced to its code and text, with "null" for a missing text.
 */
#include "remoting/CallManagerConfigChannel.h"

#include "remoting/CallManager.h"

namespace velto {

void CallManagerConfigChannel::post(const std::string& url, const rt::Value& vars, OnReply onReply,
                                    OnError onError) {
    CallManager::httpPost(
        url, vars,
        [onReply](const rt::Value& reply) {
            if (onReply) {
                onReply(reply);
            }
        },
        [onError](const CallError& e) {
            if (onError) {
                onError(e.code, e.msg.value_or("null"));
            }
        });
}

}  // namespace velto
