/*
 * Keeps avatar descriptions and pictures in the database and serves the pictures as PNG over HTTP.
 * A description arrives through a gateway call and a picture through an upload, and both are
 * stored only if the user id in the request equals the session's user. Reading needs no session: a
 * request is answered with the stored bytes, or with a thumbnail decoded, scaled and encoded anew
 * each time. Failed HTTP requests share one JSON error form.
 */
#include "services/AvatarArea.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>

#include "DevServer.h"
#include "platform/codec/PngCodec.h"

namespace devserver {

namespace {

const char* const POSES[] = {"wait", "emotion_happy", "emotion_angry"};

void refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    // The status is repeated in the body, so a client that reads only the JSON still learns it.
    res.set_content(rt::Value::object({{"error", why}, {"errorCode", status}}).toJson(),
                    "application/json");
}

bool isPose(const std::string& name) {
    return std::find(std::begin(POSES), std::end(POSES), name) != std::end(POSES);
}

// Gives the PNG bytes as they were stored, or nothing when the user has no picture of that kind
// and name.
std::optional<std::string> picture(DevState& state, int userId, const std::string& kind,
                                   const std::string& name) {
    return state.database().transaction([&](Database& d) -> std::optional<std::string> {
        Statement s = d.prepare(
            "SELECT png FROM avatar_pictures WHERE user_id = ? AND kind = ? AND name = ?");
        s.bind(userId, kind, name);
        if (!s.step()) {
            return std::nullopt;
        }
        return s.blob(0);
    });
}

// The thumbnail of a user's happy pose (the idle pose when there is none), as PNG.
std::optional<std::string> thumbnailOf(DevState& state, int userId, int width, int height) {
    auto png = picture(state, userId, "avatar", "emotion_happy");
    // The idle pose stands in only for a missing happy pose; a happy pose that fails to decode
    // gives no thumbnail at all.
    if (!png) {
        png = picture(state, userId, "avatar", "wait");
    }
    if (!png) {
        return std::nullopt;
    }
    auto decoded = rt::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(png->data()),
                                        png->size(), AvatarArea::MAX_PICTURE_PIXELS);
    if (!decoded.ok()) {
        return std::nullopt;
    }
    auto out = rt::PngCodec::encode(AvatarArea::thumbnail(decoded.value(), width, height));
    if (!out.ok()) {
        return std::nullopt;
    }
    return std::string(out.value().begin(), out.value().end());
}

bool thumbSize(const std::string& text, int& size) {
    // The routes pass one to three digits, so the range check is what turns away 0 and 201 to 999.
    size = std::atoi(text.c_str());
    return size >= 1 && size <= AvatarArea::MAX_THUMB_SIZE;
}

void servePng(httplib::Response& res, const std::optional<std::string>& png) {
    if (!png) {
        refuse(res, 404, "no such picture");
        return;
    }
    // A new upload replaces the picture under the same address, so a browser must ask again before
    // it reuses its copy.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(*png, "image/png");
}

}  // namespace

bool AvatarArea::stores(const std::string& type) {
    return type == "avatar" || type == "avatardebug";
}

std::string AvatarArea::storedProps(DevState& state, int userId) {
    return state.database().transaction([userId](Database& d) {
        Statement s = d.prepare("SELECT props FROM avatars WHERE user_id = ?");
        s.bind(userId);
        return s.step() ? s.text(0) : std::string();
    });
}

bool AvatarArea::storeUpload(DevState& state, const httplib::Request& req, httplib::Response& res) {
    std::string kind = req.get_param_value("type");
    std::string name = req.get_param_value("name");
    std::string uid = req.get_param_value("uid");
    auto owner = state.sessionUser(JsonService::sessionKey(req));
    double claimed = rt::Value::stringToNumber(uid);
    // The equality is negated rather than written as "not equal" on the claimed id's text: the
    // number decides, and a NaN from unreadable text equals nothing and is refused.
    if (!owner || uid.empty() || !(claimed == *owner) || claimed <= 0) {
        refuse(res, 403, "the session key does not belong to this user");
        return false;
    }
    if (req.get_param_value("ext") != "png" ||
        req.get_header_value("Content-Type") != "image/png") {
        refuse(res, 415, "PNG only");
        return false;
    }
    static const std::regex PREVIEW_NAME(R"(image[0-9]{1,6})");
    // A pose must be one of the fixed names, a preview anything from image0 to image999999. Every
    // kind other than "avatar" takes the preview branch, so callers must first check the type with
    // `stores`.
    if (kind == "avatar" ? !isPose(name) : !std::regex_match(name, PREVIEW_NAME)) {
        refuse(res, 400, "no such picture name");
        return false;
    }
    // The byte limit comes before decoding, so an oversized body costs no decoding work.
    if (req.body.size() > MAX_PICTURE_BYTES) {
        refuse(res, 413, "picture too large");
        return false;
    }
    // Decoding only proves that the body is a PNG within the pixel limit; the uploaded bytes
    // themselves are stored, not a new encoding.
    auto decoded = rt::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(req.body.data()),
                                        req.body.size(), MAX_PICTURE_PIXELS);
    if (!decoded.ok()) {
        refuse(res, 400, "not a readable PNG picture");
        return false;
    }
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    int userId = static_cast<int>(claimed);
    // Storing and pruning share one transaction, so the preview limit holds whenever it commits.
    state.database().transaction([&](Database& d) {
        d.prepare(
             "INSERT INTO avatar_pictures VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id, kind, "
             "name) DO UPDATE SET png = excluded.png, stored_at = excluded.stored_at")
            .bind(userId, kind, name, Blob{req.body}, static_cast<std::int64_t>(now))
            .run();
        // Keeps the newest previews: with 20 stored, a new name pushes out the oldest. Uploading
        // an existing name renews its time instead. Equal times are ordered by name, which keeps
        // the choice definite. Poses are untouched, as the kind is fixed in the query.
        d.prepare(
             "DELETE FROM avatar_pictures WHERE user_id = ? AND kind = 'avatardebug' AND name "
             "NOT IN (SELECT name FROM avatar_pictures WHERE user_id = ? AND kind = "
             "'avatardebug' ORDER BY stored_at DESC, name DESC LIMIT ?)")
            .bind(userId, userId, MAX_PREVIEWS)
            .run();
    });
    return true;
}

// Finds the visible figure's left, right and top edges, then averages the source pixels under each
// thumbnail pixel. Width and height must be at least 1, since both are divisors; the routes ensure
// this through `thumbSize`.
rt::Image AvatarArea::thumbnail(const rt::Image& picture, int width, int height) {
    rt::Image out(width, height, 0);
    if (picture.width <= 0 || picture.height <= 0) {
        return out;
    }
    // The edges start inverted, so the first visible pixel sets them all, and `right` stays -1
    // when every pixel is fully transparent.
    int left = picture.width, right = -1, top = picture.height;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The top byte of a pixel is its alpha, so even a faint pixel counts as part of the
            // figure.
            if ((picture.at(x, y) >> 24) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
        }
    }
    // Without a visible pixel the full width from the top row is used, which keeps `across`
    // positive.
    if (right < 0) {
        left = 0;
        right = picture.width - 1;
        top = 0;
    }
    // The source square (or the thumbnail's shape) spans the figure's width from its top.
    double across = right - left + 1;
    // For a 40 by 60 thumbnail of a figure 80 pixels across, `down` is 120 and both steps are 2,
    // so each thumbnail pixel averages a 2 by 2 block and proportions are kept.
    double down = across * height / width;
    double x0 = left, y0 = top;
    double stepX = across / width, stepY = down / height;
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            // The mean of the source pixels under this one, transparent outside the picture.
            double sum[4] = {0, 0, 0, 0};
            int count = 0;
            int sx0 = static_cast<int>(x0 + tx * stepX),
                sx1 = static_cast<int>(x0 + (tx + 1) * stepX);
            int sy0 = static_cast<int>(y0 + ty * stepY),
                sy1 = static_cast<int>(y0 + (ty + 1) * stepY);
            // When enlarging, both bounds can fall on the same source pixel; taking the larger
            // value still reads that one. With a step of 0.5, thumbnail columns 0 and 1 both read
            // the first source column.
            for (int sy = sy0; sy <= std::max(sy0, sy1 - 1); ++sy) {
                for (int sx = sx0; sx <= std::max(sx0, sx1 - 1); ++sx) {
                    // Counted before the bounds test, so places outside the picture lower the
                    // alpha just as transparent pixels do.
                    ++count;
                    if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height) {
                        continue;
                    }
                    std::uint32_t p = picture.at(sx, sy);
                    // Colours are weighted by alpha, or the hidden colour of transparent pixels
                    // would tint the figure's edges.
                    double a = (p >> 24) / 255.0;
                    sum[0] += a;
                    sum[1] += ((p >> 16) & 255) * a;
                    sum[2] += ((p >> 8) & 255) * a;
                    sum[3] += (p & 255) * a;
                }
            }
            // Nothing visible lies here: the pixel stays transparent, and the division by the
            // alpha sum below is avoided.
            if (count == 0 || sum[0] <= 0) {
                continue;
            }
            // Dividing by the alpha sum undoes the weighting. One opaque pixel of red 255 among
            // three transparent ones keeps red at 255, while its alpha becomes 255 / 4, rounded to
            // 64.
            auto channel = [&](double v) {
                return static_cast<std::uint32_t>(std::clamp(v / sum[0] + 0.5, 0.0, 255.0));
            };
            auto alpha =
                static_cast<std::uint32_t>(std::clamp(sum[0] / count * 255 + 0.5, 0.0, 255.0));
            out.at(tx, ty) =
                alpha << 24 | channel(sum[1]) << 16 | channel(sum[2]) << 8 | channel(sum[3]);
        }
    }
    return out;
}

void AvatarArea::install(DevServer& server) {
    DevState& state = server.state();
    server.gateway().add("saveAvatar", [](const RemotingCall& call) {
        // A call without arguments yields NaN, which fails the equality below just like a foreign
        // id.
        double claimed = call.args.empty() ? NAN : call.args[0].toNumber();
        if (!call.userId || !(claimed == *call.userId)) {
            return RemotingOutcome::failure("ACCESS_DENIED",
                                            "the session key does not belong to this user");
        }
        std::string props = call.args.size() > 1 && call.args[1].isString()
                                ? call.args[1].toString()
                                : std::string();
        // The size is tested first, so an overlong text is never parsed; it then fails the same
        // way as text that isn't a JSON object.
        auto parsed = props.size() <= MAX_PROPS_BYTES ? rt::Value::parseJson(props) : std::nullopt;
        if (!parsed || !parsed->isObject()) {
            return RemotingOutcome::failure("INVALID_ARGUMENTS",
                                            "an avatar description (a JSON object) is expected");
        }
        int userId = static_cast<int>(claimed);
        call.state.database().transaction([&](Database& d) {
            // The text is stored as it was sent, one row per user, and a later save overwrites it.
            d.prepare(
                 "INSERT INTO avatars VALUES (?, ?) ON CONFLICT (user_id) DO UPDATE SET props = "
                 "excluded.props")
                .bind(userId, props)
                .run();
        });
        return RemotingOutcome::result(true);
    });
    // At most nine digits keeps the user id within an int. The handlers hold the state by
    // reference, so it must outlive the HTTP server's requests.
    server.http().Get(
        R"(/images/previews/(avatar|avatardebug)/user([0-9]{1,9})/([A-Za-z0-9_-]{1,40})\.png)",
        [&state](const httplib::Request& req, httplib::Response& res) {
            std::string kind = req.matches[1];
            int userId = std::atoi(req.matches[2].str().c_str());
            std::string name = req.matches[3];
            static const std::regex THUMB(R"(AvThumbHappy_([0-9]{1,3})-([0-9]{1,3}))");
            std::smatch m;
            // Thumbnail names are caught before the lookup, because thumbnails are made on request
            // and have no row of their own. AvThumbHappy_100-100 gives a 100 by 100 picture.
            if (kind == "avatar" && std::regex_match(name, m, THUMB)) {
                int w = 0, h = 0;
                // This form of the address accepts squares only.
                if (!thumbSize(m[1], w) || !thumbSize(m[2], h) || w != h) {
                    refuse(res, 404, "no such picture");
                    return;
                }
                servePng(res, thumbnailOf(state, userId, w, h));
                return;
            }
            servePng(res, picture(state, userId, kind, name));
        });
    // The same thumbnails under a shorter address, where width and height may differ, as in
    // 7_40x60.png for user 7.
    server.http().Get(R"(/images/thumbs/([0-9]{1,9})_([0-9]{1,3})x([0-9]{1,3})\.png)",
                      [&state](const httplib::Request& req, httplib::Response& res) {
                          int w = 0, h = 0;
                          if (!thumbSize(req.matches[2], w) || !thumbSize(req.matches[3], h)) {
                              refuse(res, 404, "no such picture");
                              return;
                          }
                          int userId = std::atoi(req.matches[1].str().c_str());
                          servePng(res, thumbnailOf(state, userId, w, h));
                      });
}

}  // namespace devserver
