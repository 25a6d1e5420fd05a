/*
 * Loads a named file from disk or over HTTP and turns its bytes into text, archive data, a picture
 * or an item library. loadContent() starts a load and returns; later a timer or the HTTP reply
 * hands the bytes to onBytes(), which unpacks and decodes them by fileType_ and ends in complete()
 * or fail(). The shared token_ marks the load under way: release() and both endings drop it, and a
 * delivery that finds it gone does nothing. The object must be owned by a shared_ptr, since
 * deliveries reach it through weak_from_this().
 */
#include "utils/Asset.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/codec/JpegCodec.h"
#include "platform/codec/PngCodec.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/Url.h"
#include "platform/net/WallTimers.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Tools.h"

#ifndef VELTO_DATA_DIR
#define VELTO_DATA_DIR "data"
#endif

namespace velto {

namespace {

std::string& folder() {
    // Built on first use, so code that runs during static initialisation can already read or set
    // it.
    static std::string f = std::string(VELTO_DATA_DIR) + "/..";
    return f;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool isPictureExtension(const std::string& ext) {
    return ext == "jpg" || ext == "gif" || ext == "png" || ext == "bmp" || ext == "swf";
}

bool startsWith(std::string_view s, std::string_view p) {
    // substr() clamps its length, so a string shorter than the prefix compares unequal instead of
    // throwing.
    return s.substr(0, p.size()) == p;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream ss;
    // An empty file still succeeds: inserting nothing sets failbit on `ss`, which is not tested,
    // and `out` becomes empty.
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

double randomFraction() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

}  // namespace

std::shared_ptr<Asset> Asset::create(std::string fileName, Callbacks onComplete,
                                     Callbacks onProgress, Callbacks onError,
                                     std::optional<std::string> fileType) {
    // The constructor is private, so make_shared cannot reach it. The three lists are filled here
    // or in clone(), and complete() and fail() dereference them without a null check.
    std::shared_ptr<Asset> a(new Asset(std::move(fileName), std::move(fileType)));
    a->onComplete_ = std::make_shared<Callbacks>(std::move(onComplete));
    a->onProgress_ = std::make_shared<Callbacks>(std::move(onProgress));
    a->onError_ = std::make_shared<Callbacks>(std::move(onError));
    return a;
}

Asset::Asset(std::string fileName, std::optional<std::string> fileType)
    : fileName_(std::move(fileName)) {
    std::size_t slash = fileName_.find_last_of('/');
    shortFileName_ = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
    fileType_ = fileType ? *fileType : typeFromName(fileName_);
}

Asset::~Asset() {
    release();
}

// The last piece decides, together with the one before it when the last is "zip": "a.PNG" is
// GRAPHIC, "a.png.zip" is GRAPHICZIP, "texts.zip" is ZIP, and a name without a dot is OTHER.
std::string Asset::typeFromName(std::string_view fileName) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = fileName.find('.', start);
        pieces.emplace_back(fileName.substr(start, dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (pieces.size() < 2) {
        return OTHER;
    }
    std::string last = lower(pieces.back());
    if (last == "zip") {
        return isPictureExtension(lower(pieces[pieces.size() - 2])) ? GRAPHICZIP : ZIP;
    }
    return isPictureExtension(last) ? GRAPHIC : OTHER;
}

bool Asset::isSafeFileName(std::string_view fileName) {
    if (fileName.empty() || fileName.find('\0') != std::string_view::npos ||
        fileName.find('\\') != std::string_view::npos) {
        return false;
    }
    std::string_view path = fileName;
    bool remote = startsWith(fileName, "http://") || startsWith(fileName, "https://");
    if (remote) {
        if (!rt::Url::isHttp(std::string(fileName))) {
            return false;
        }
        std::size_t hostStart = fileName.find("//") + 2;
        std::size_t pathStart = fileName.find('/', hostStart);
        // A URL that ends at its host has an empty path, which gives one empty segment and passes.
        path =
            pathStart == std::string_view::npos ? std::string_view() : fileName.substr(pathStart);
    } else {
        if (fileName.front() == '/') {
            return false;
        }
        // A colon counts only before the first slash: "file:x" is refused, while "a/b:c" has its
        // slash at 1 and its colon at 3 and goes on to the segment check.
        std::size_t colon = fileName.find(':');
        std::size_t firstSlash = fileName.find('/');
        if (colon != std::string_view::npos &&
            (firstSlash == std::string_view::npos || colon < firstSlash)) {
            return false;  // another scheme ("file:", "ftp:") or a drive
        }
    }
    path = path.substr(0, path.find_first_of("?#"));
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        // Segments are split first and decoded afterwards, so an escaped separator shows up inside
        // one: "a%2Fb" becomes "a/b" and is refused, and "%2e%2e" is caught as "..".
        std::string segment = Tools::percentDecode(
            path.substr(pos, slash == std::string_view::npos ? slash : slash - pos));
        if (segment == ".." || segment.find('/') != std::string::npos ||
            segment.find('\\') != std::string::npos) {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        pos = slash + 1;
    }
    return true;
}

void Asset::setApplicationFolder(std::string f) {
    folder() = std::move(f);
}

const std::string& Asset::applicationFolder() {
    return folder();
}

std::string Asset::requestUrl() const {
    std::optional<std::string> version;
    // A configured version wins over the random one, and "0" counts as none. With version "12" the
    // query carries v=12 until the configuration changes, while forceReload alone draws a new
    // number for each request.
    if (versionId) {
        auto v = Config::getStr(*versionId);
        if (v && *v != "0") {
            version = *v;
        }
    }
    if (forceReload && !version) {
        version = rt::Value(randomFraction()).toString();
    }
    if (!version) {
        return fileName_;
    }
    return rt::Url::appendQuery(fileName_, "v=" + rt::Url::encodeComponent(*version));
}

void Asset::loadContent(const rt::Value&, bool) {
    // Dropping the earlier load first makes a second call replace it; a late reply to the first
    // then finds its token expired.
    release();
    loading_ = true;
    token_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> token = token_;
    std::weak_ptr<ILoadable> weak = weak_from_this();
    // Each of the three outcomes below passes through here. It holds only weak references, so a
    // pending load does not keep the asset alive.
    auto deliver = [token, weak](auto fn) {
        if (token.expired()) {
            return;
        }
        if (auto self = std::dynamic_pointer_cast<Asset>(weak.lock())) {
            fn(*self);
        }
    };
    // A name that could leave its folder is refused, and the refusal arrives like any failure,
    // later: a caller always hears an end.
    if (!isSafeFileName(fileName_)) {
        Log::error("[Asset::loadContent]", fileName_, "refused file name");
        timerId_ = rt::WallTimers::setTimeout(
            [deliver] {
                deliver([](Asset& a) {
                    // The timer has fired, so its id is forgotten and release() will not try to
                    // clear it.
                    a.timerId_ = 0;
                    a.fail("securityError", "refused file name");
                });
            },
            0);
        return;
    }
    std::string url = requestUrl();
    if (startsWith(url, "http://") || startsWith(url, "https://")) {
        rt::HttpRequest request;
        request.url = url;
        // Only a reply kept as text gets the text size limit; pictures and archives keep the
        // request's default.
        if (fileType_ == OTHER) {
            request.maxReplyBytes = rt::HttpRequest::MAX_TEXT_REPLY_BYTES;
        }
        http_.send(std::move(request), TimedRequest::DOWNLOAD_TIMEOUT_MS,
                   [deliver](const rt::HttpResponse& r) {
                       deliver([&r](Asset& a) {
                           // A failed transport is tested before the status, which must then lie
                           // in 200 to 299: 404 ends as an ioError with the text "HTTP 404".
                           if (!r.ok()) {
                               a.fail(r.securityError ? "securityError" : "ioError", r.error);
                           } else if (r.status < 200 || r.status > 299) {
                               a.fail("ioError", "HTTP " + std::to_string(r.status));
                           } else {
                               a.onBytes(r.body);
                           }
                       });
                   });
        return;
    }
    // The path comes from fileName_, not from `url`, so the version query never reaches the disk.
    // A query in the name itself is cut too: "a.txt?v=3" reads "a.txt".
    std::string path = folder() + "/" + fileName_.substr(0, fileName_.find_first_of("?#"));
    // Even a local read is deferred, so its events come after loadContent() has returned, as they
    // do for HTTP.
    timerId_ = rt::WallTimers::setTimeout(
        [deliver, path] {
            deliver([&path](Asset& a) {
                a.timerId_ = 0;
                std::string bytes;
                if (readFile(path, bytes)) {
                    a.onBytes(std::move(bytes));
                } else {
                    a.fail("ioError", "cannot read " + a.fileName());
                }
            });
        },
        0);
}

void Asset::onBytes(std::string bytes) {
    // Listeners and callbacks may drop the last outside reference; `self` keeps the members valid
    // until this returns.
    auto self = weak_from_this().lock();
    // The bytes arrive in one piece, so progress is reported once, at 1. Both counts are the size
    // as received, before any unpacking.
    bytesLoaded_ = bytesTotal_ = bytes.size();
    loadingProgress_ = 1;
    LoadingEvent progress = makeEvent(LoadingEvent::LOADING_PROGRESS);
    dispatchEvent(progress);
    if (!token_) {
        return;  // unloaded by a listener
    }
    callFunctions(*onProgress_, progress);
    if (!token_) {
        return;
    }
    if (fileType_ == OTHER) {
        data_ = rt::Value(std::move(bytes));
        complete();
        return;
    }
    rt::ByteArray raw(bytes.begin(), bytes.end());
    if (fileType_ == ZIP || fileType_ == GRAPHICZIP) {
        auto archive = rt::ZipReader::open(std::move(raw));
        if (!archive) {
            fail("ioError", "archive: " + archive.error());
            return;
        }
        std::optional<std::size_t> first;
        // An archive can store folders as entries of their own, so the first real file need not be
        // at index 0. Files after it are ignored.
        for (std::size_t i = 0; i < archive->entries().size(); ++i) {
            if (!archive->entries()[i].directory) {
                first = i;
                break;
            }
        }
        if (!first) {
            fail("ioError", "archive: no entry");
            return;
        }
        auto entry = archive->read(*first);
        if (!entry) {
            fail("ioError", "archive: " + entry.error());
            return;
        }
        if (fileType_ == ZIP) {
            data_ = rt::Value::bytes(std::move(entry).value());
            complete();
            return;
        }
        // From here on the asset counts as a plain picture, which unloadContent() requires before
        // it frees the pixels.
        fileType_ = GRAPHIC;
        raw = std::move(entry).value();
    }
    // On false decodeGraphic() has already called fail(), so nothing more is reported here.
    if (decodeGraphic(raw)) {
        complete();
    }
}

// The leading bytes decide, not the extension: a file named .jpg that holds PNG data is decoded as
// PNG, and one named .gif must still hold one of the three formats tested here.
bool Asset::decodeGraphic(const rt::ByteArray& bytes) {
    auto has = [&bytes](std::initializer_list<std::uint8_t> magic) {
        // The size is tested first, because std::equal would read past the end of a shorter file.
        return bytes.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (has({0x89, 'P', 'N', 'G'})) {
        auto img = rt::PngCodec::decode(bytes);
        if (!img) {
            fail("ioError", "picture: " + img.error());
            return false;
        }
        image_ = std::make_shared<rt::Image>(std::move(img).value());
        return true;
    }
    if (has({0xFF, 0xD8, 0xFF})) {
        auto img = rt::JpegCodec::decode(bytes);
        if (!img) {
            fail("ioError", "picture: " + img.error());
            return false;
        }
        image_ = std::make_shared<rt::Image>(std::move(img).value());
        return true;
    }
    if (has({'P', 'K', 0x03, 0x04})) {
        auto archive = rt::ZipReader::open(bytes);
        if (!archive) {
            fail("ioError", "library: " + archive.error());
            return false;
        }
        library_ = std::make_shared<const rt::ZipReader>(std::move(archive).value());
        return true;
    }
    // Anything else, a program included, is no picture and is never run.
    fail("ioError", "not a picture nor an item library");
    return false;
}

void Asset::complete() {
    auto self = weak_from_this().lock();
    // The state is settled before anybody is told, so listeners see isLoading() as false. They run
    // ahead of the callbacks: AssetManager caches the asset in its listener, so an onComplete
    // callback that asks for the same URL already gets a clone.
    loading_ = false;
    token_.reset();
    loadingProgress_ = 1;
    LoadingEvent event = makeEvent(LoadingEvent::LOADING_COMPLETE);
    dispatchEvent(event);
    auto callbacks = onComplete_;
    callFunctions(*callbacks, event);
    // Fresh lists replace the old ones instead of clearing them, because clones share the old list
    // objects.
    onComplete_ = std::make_shared<Callbacks>();
    onProgress_ = std::make_shared<Callbacks>();
    onError_ = std::make_shared<Callbacks>();
}

void Asset::fail(const std::string& type, const std::string& text) {
    auto self = weak_from_this().lock();
    loading_ = false;
    token_.reset();
    // Filled before anyone is called, so a handler can read the reason from data(). A 404 gives
    // type "ioError" and text "HTTP 404", and the event carries "ioError : HTTP 404".
    data_ = rt::Value::object({{"type", type}, {"text", text}});
    LoadingEvent event = makeEvent(LoadingEvent::LOADING_ERROR, type + " : " + text);
    auto callbacks = onError_;
    if (callbacks->empty()) {
        Log::error("AssetManager - Error : \t\t" + fileName_ + " - " + data_.toJson());
    }
    // Callbacks run before listeners here, the reverse of complete(). AssetManager starts the next
    // queued file from its listener, so by then this file's error callbacks have run.
    callFunctions(*callbacks, event);
    dispatchEvent(event);
    onComplete_ = std::make_shared<Callbacks>();
    onProgress_ = std::make_shared<Callbacks>();
    onError_ = std::make_shared<Callbacks>();
}

void Asset::release() {
    // loading_ is left to the callers: loadContent() sets it right afterwards and unloadContent()
    // clears it.
    http_.cancel();
    if (timerId_ != 0) {
        rt::WallTimers::clear(timerId_);
        timerId_ = 0;
    }
    token_.reset();
}

void Asset::unloadContent() {
    if (fileType_ == GRAPHIC && image_) {
        // Clones share the pixels: they go blank too.
        image_->pixels.clear();
        // clear() alone keeps the capacity, so this asks for the memory back.
        image_->pixels.shrink_to_fit();
        image_->width = image_->height = 0;
    }
    // A load cut off here ends silently: no event is sent and neither list of callbacks runs.
    release();
    loading_ = false;
}

std::shared_ptr<Asset> Asset::clone() const {
    std::shared_ptr<Asset> c(new Asset(fileName_, std::nullopt));
    // Lists, picture and library are shared by pointer, not copied. The token, timer and request
    // stay with the original, so destroying a clone does not stop a load.
    c->onComplete_ = onComplete_;
    c->onProgress_ = onProgress_;
    c->onError_ = onError_;
    c->forceReload = forceReload;
    c->loadingProgress_ = 1;
    c->data_ = data_;
    c->image_ = image_;
    c->library_ = library_;
    c->bytesLoaded_ = bytesLoaded_;
    c->bytesTotal_ = bytesTotal_;
    return c;
}

void Asset::callFunctions(const Callbacks& list, const LoadingEvent& event) {
    // Iterates over a copy, so a callback may change the list it was called from. Empty functions
    // are skipped because calling one would throw.
    Callbacks copy = list;
    for (auto& fn : copy) {
        if (fn) {
            fn(event);
        }
    }
}

std::string Asset::toString() const {
    return "[Asset fileName=\"" + fileName_ + "\" fileType=\"" + fileType_ + "\"]";
}

}  // namespace velto
