/*
 * Serves one in-memory campaign to clients, counts how often it is viewed, and writes unlocked
 * achievement levels to the database. The handlers for the campaign share a single Campaigns
 * object, so whatever the control route posts is what the next campaign/getCampaign returns. That
 * object starts empty at each install and is not stored, while achievement levels go through the
 * database of the state. The handlers that act for a player first compare the user id sent with
 * the one of the session, and touch nothing when the two differ.
 */
#include "services/CampaignArea.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "DevServer.h"
#include "services/ControlArea.h"

namespace devserver {

namespace {

// The campaign of this run and its views; request threads share them. The achievements the
// client unlocks are kept in the store.
struct Campaigns {
    // Held for each read or write of the two fields below. The control route stores a campaign and
    // reads the count under one lock, so its reply belongs to the moment of the change.
    std::mutex mutex;
    rt::Value current = rt::Value::null();
    int views = 0;
};

// The parameter is text, so it is parsed before it is compared with the numeric id of the session.
// atof gives 0 for text that does not start with a number. Without a session user the result is
// false, and the comparison that reads the id is not reached.
bool ownsUserId(const JsonRequest& req) {
    double claimed = std::atof(req.param("userId").c_str());
    return req.userId && claimed == *req.userId;
}

// "BUZZER_7": upper-case letters, "_", a positive number.
bool isAchievementId(const std::string& id) {
    // The first "_" parts letters from digits, so a second one lands in the digit part and is
    // refused: in "A_B_1" the separator is at 1 and the "B" at 2 fails.
    auto sep = id.find('_');
    if (sep == 0 || sep == std::string::npos || sep + 1 == id.size() || id.size() > 64) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        bool ok = i < sep ? (c >= 'A' && c <= 'Z') : i == sep || (c >= '0' && c <= '9');
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

rt::Value CampaignArea::sample() {
    return rt::Value::object(
        {{"id", 1},
         {"url", "campaign/page"},
         {"popup", rt::Value::object({{"title", "<b>Spring festival</b>"},
                                      {"instructions", "Visit the festival page and win credits."},
                                      {"offer", "Double credits this week"},
                                      {"button", "Go"},
                                      {"picture", "images/campaign.png"}})},
         {"placements", rt::Value::object({{"noCredit", true}})},
         {"macaron", rt::Value::object({{"label", "<b>New!</b>"}})}});
}

void CampaignArea::install(DevServer& server) {
    // The lambdas outlive this function, so each holds a share of the object and the last one to
    // go frees it.
    auto campaigns = std::make_shared<Campaigns>();

    server.jsonService().add(
        "campaign/getCampaign",
        [campaigns](const JsonRequest& req) {
            if (!ownsUserId(req)) {
                return JsonReply::failure("the session key does not belong to this user", 403);
            }
            std::lock_guard lock(campaigns->mutex);
            return JsonReply::ok(campaigns->current.clone());
        },
        true);

    server.jsonService().add(
        "campaign/view",
        [campaigns](const JsonRequest& req) {
            if (!ownsUserId(req)) {
                return JsonReply::failure("the session key does not belong to this user", 403);
            }
            std::lock_guard lock(campaigns->mutex);
            ++campaigns->views;
            return JsonReply::ok(true);
        },
        true);

    server.gateway().add("unlockAchievements", [](const RemotingCall& call) {
        // NAN equals nothing, itself included, so a call without arguments fails the comparison
        // below with no test of its own.
        double claimed = call.args.empty() ? NAN : call.args[0].toNumber();
        if (!call.userId || !(claimed == *call.userId)) {
            return RemotingOutcome::failure("ACCESS_DENIED",
                                            "the session key does not belong to this user");
        }
        const rt::Value levels = call.args.size() > 1 ? call.args[1] : rt::Value();
        if (!levels.isObject()) {
            return RemotingOutcome::failure("INVALID_ARGUMENTS", "a map of levels is expected");
        }
        // All entries are checked before the first write, so one bad level refuses the whole map.
        for (const auto& [id, level] : levels.asObject()) {
            double n = level.toNumber();
            // The range is written as a negated "inside" test so that a NaN, for which both
            // comparisons are false, is refused too. The floor test turns away fractions such as
            // 2.5.
            if (!isAchievementId(id) || !(n >= 1 && n <= 100) || n != std::floor(n)) {
                return RemotingOutcome::failure("INVALID_ARGUMENTS", "bad level for " + id);
            }
        }
        call.state.database().transaction([&](Database& d) {
            for (const auto& [id, level] : levels.asObject()) {
                // A stored level never goes down: with 5 stored, sending 3 leaves 5 and sending 7
                // gives 7. Repeating a call therefore changes nothing.
                d.prepare(
                     "INSERT INTO achievements VALUES (?, ?, ?) ON CONFLICT"
                     " (user_id, achievement_id) DO UPDATE SET level = MAX(level, excluded.level)")
                    .bind(*call.userId, id, level.toInt())
                    .run();
            }
        });
        return RemotingOutcome::result(true);
    });

    server.http().Post(
        CONTROL_PATH, [campaigns, &server](const httplib::Request& req, httplib::Response& res) {
            if (auto status = ControlArea::refusal(req, server)) {
                res.status = *status;
                return;
            }
            // Stays empty when the body is not understood. A JSON null does fill it, with a null
            // value, and that is how a campaign is taken away.
            std::optional<rt::Value> next;
            if (req.body == "sample") {
                // The bare word has no quotes and so is not valid JSON; it has to be tested before
                // the parser sees the body.
                next = sample();
            } else if (auto parsed = rt::Value::parseJson(req.body);
                       parsed && (parsed->isObject() || parsed->isNull())) {
                next = *parsed;
            }
            // Reached by broken JSON and by valid JSON of another type, such as a number. The
            // campaign in place is left as it was.
            if (!next) {
                res.status = 400;
                res.set_content(
                    rt::Value::object({{"error", "\"sample\", a JSON object or null"}}).toJson(),
                    "application/json");
                return;
            }
            std::lock_guard lock(campaigns->mutex);
            campaigns->current = *next;
            // The count is only reported; posting a new campaign does not set it back to zero.
            res.set_content(rt::Value::object({{"ok", true}, {"views", campaigns->views}}).toJson(),
                            "application/json");
        });
}

}  // namespace devserver
