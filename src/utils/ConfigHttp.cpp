/*
 * Hands a request to the one function installed at start-up, or reports an error itself when there
 * is none.
 */
#include "utils/ConfigHttp.h"

namespace velto {

namespace {
ConfigHttp::Post& channel() {
    static ConfigHttp::Post p;
    return p;
}
}  // namespace

void ConfigHttp::install(Post post) {
    // The last one installed wins; an empty function uninstalls.
    channel() = std::move(post);
}

bool ConfigHttp::installed() {
    return static_cast<bool>(channel());
}

void ConfigHttp::post(const std::string& url, const rt::Value& vars, OnReply onReply,
                      OnError onError) {
    if (!channel()) {
        if (onError) {
            onError(NO_CHANNEL, "no HTTP channel");
        }
        return;
    }
    channel()(url, vars, std::move(onReply), std::move(onError));
}

}  // namespace velto
