/*
 * Carries one request at a time and reports its outcome through a single reply function. load
 * sends http addresses to the transport and reads other paths from disk, on a zero-delay timer so
 * that both kinds answer later. The loader counts as taken from load until close, not merely until
 * the reply, so its user must close it.
 */
#include "remoting/CallLoader.h"

#include <fstream>
#include <sstream>

#include "platform/net/Url.h"
#include "utils/Asset.h"

namespace velto {

void CallLoader::load(const std::string& url, rt::HttpRequest request, Reply onReply) {
    close();
    url_ = url;
    if (!rt::Url::isHttp(request.url)) {
        readLocal(request.url, std::move(onReply));
        return;
    }
    // Remembered so that close cancels on the transport that issued the handle, even if the
    // current one has changed.
    transport_ = &rt::HttpTransport::current();
    handle_ = transport_->send(std::move(request),
                               [this, onReply = std::move(onReply)](const rt::HttpResponse& r) {
                                   // Zeroed before the reply, because onReply may call close,
                                   // which must not cancel a finished request.
                                   handle_ = 0;
                                   onReply(r);
                               });
}

void CallLoader::readLocal(const std::string& path, Reply onReply) {
    localTimer_ = rt::WallTimers::setTimeout(
        [this, path, onReply = std::move(onReply)] {
            localTimer_ = 0;
            rt::HttpResponse r;
            // Cuts the query or fragment for the disk: "data/a.json?v=2" opens "data/a.json".
            std::string file = path.substr(0, path.find_first_of("?#"));
            // Relative names only, and never outside the application's folder.
            if (!Asset::isSafeFileName(path)) {
                r.errorId = rt::ERROR_SECURITY;
                r.securityError = true;
                r.error = "Error #" + std::to_string(rt::ERROR_SECURITY) +
                          ": security error (refused file name " + path + ")";
                onReply(r);
                return;
            }
            std::ifstream in(Asset::applicationFolder() + "/" + file, std::ios::binary);
            std::ostringstream bytes;
            if (in) {
                bytes << in.rdbuf();
            }
            // A file that cannot be opened fails here; an empty one gives status 200 and an empty
            // body.
            if (!in || in.bad()) {
                r.errorId = rt::ERROR_IO;
                r.error =
                    "Error #" + std::to_string(rt::ERROR_IO) + ": stream error (" + path + ")";
            } else {
                r.status = 200;
                r.body = bytes.str();
                r.url = path;
            }
            onReply(r);
        },
        0);
}

void CallLoader::close() {
    if (handle_ && transport_) {
        transport_->cancel(handle_);
    }
    handle_ = 0;
    transport_ = nullptr;
    if (localTimer_) {
        rt::WallTimers::clear(localTimer_);
        localTimer_ = 0;
    }
    url_.reset();
}

}  // namespace velto
