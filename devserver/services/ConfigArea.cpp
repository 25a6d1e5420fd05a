/*
 * Builds the getConfig reply in layers: fixed development values mixed with ones taken from the
 * running state and from the address the client used, then the overrides held by the state, then a
 * debug key when debugging ended up switched on. The language follows the requested locale, and
 * the list of text files comes from a directory scan made for each reply, so added files show up
 * without a restart. The handler first asks the state whether this request has to fail. Nothing is
 * kept here between calls.
 */
#include "services/ConfigArea.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "DevServer.h"
#include "ExperienceSteps.h"
#include "realtime/GameDirector.h"

namespace devserver {

namespace {

// The same two codes are sent as ALLOWED_LANGUAGES in the configuration, so a change here has to
// be made there as well.
const char* const LANGUAGES[] = {"fr", "en"};

// Only the first two characters count, in either case: "FR_be" gives "fr", while "de_DE" finds no
// match and gives "en". An empty locale is fine, since substr from 0 is valid on an empty string,
// and it also ends as "en".
std::string languageOf(const std::string& locale) {
    std::string lang = locale.substr(0, 2);
    // The parameter is an unsigned char because tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(lang.begin(), lang.end(), lang.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* l : LANGUAGES) {
        if (lang == l) {
            return lang;
        }
    }
    return "en";
}

}  // namespace

// The set merges a name found under several languages and sorts the result. With fr/texts.xml,
// en/texts.xml and en/extra.xml the answer is "extra.xml,texts.xml". The names carry no language:
// the client gets the folder separately, as TEXTS_FILES_LOCATION with $LANG in it, so a file
// present for one language only is still listed for both.
std::string ConfigArea::textFiles(const DevState& state) {
    std::set<std::string> names;
    // With an error code, opening a directory that does not exist gives an empty iteration instead
    // of an exception, and the function goes on to its default name.
    std::error_code ec;
    auto root = state.dataDir() / "texts";
    for (const auto& lang : std::filesystem::directory_iterator(root, ec)) {
        // Files lying directly in texts/ belong to no language and are passed over.
        if (!lang.is_directory(ec)) {
            continue;
        }
        for (const auto& f : std::filesystem::directory_iterator(lang.path(), ec)) {
            // The extension is compared as written, so a file ending in ".XML" is not listed.
            if (f.is_regular_file(ec) && f.path().extension() == ".xml") {
                names.insert(f.path().filename().string());
            }
        }
    }
    // Keeps TEXTS_FILES from being empty when the directory is missing or holds no .xml file.
    if (names.empty()) {
        return "texts.xml";
    }
    std::string joined;
    for (const auto& n : names) {
        joined += (joined.empty() ? "" : ",") + n;
    }
    return joined;
}

rt::Value ConfigArea::configuration(const std::string& base, const std::string& locale,
                                    const DevState& state) {
    // Drops the last character without looking at it. It is sent as IMAGES_URL; the playlist image
    // paths begin with "/", so joining them to this form gives no doubled slash.
    std::string origin = base.substr(0, base.size() - 1);  // without the final "/"
    // Both ports are read anew for each reply. The game port fills SFS_PORT and its two
    // alternates, so a client that tries them in turn reaches the same port.
    int game = state.gamePort();
    int buddy = state.buddyPort();
    rt::Value c = rt::Value::object({
        // Foundation library
        {"DEBUG", false},
        {"ROOT_PATH", base},
        {"MODE", "DEV"},
        {"LANG", languageOf(locale)},
        {"TEXTS_PLURAL_SEPARATOR", "###"},
        {"VERSION_TEXTS", "0"},
        {"SOFT_KEYBOARD", true},
        {"VIRTUAL_KEYBOARD", true},
        {"DEFAULT_KEYBOARD", ""},
        {"AZERTY_COUNTRY_LIST", "FR,BE"},
        {"PING_MAX_TRIES", 3},
        {"TRAFFIC_BOOSTER_INTERVAL", 30000},
        {"TRAFFIC_BOOSTER_URL", base + "ping"},
        {"TRAFFIC_BOOSTER_TIMEOUT", 5000},
        {"TRAFFIC_BOOSTER_SFS_MULTIPLY", 1},
        {"TRAFFIC_BOOSTER_PENALTY", 1000},
        {"NETWORK_OK", 150},
        {"NETWORK_WARNING", 400},
        {"SIMULATED_AMF_LAG", "0-0"},
        // Application shell
        {"SITE_URL", base},
        {"STATIC_URL", base + "static/"},
        {"ALLOW_DOMAIN", "127.0.0.1,localhost"},
        {"AMFPHP_HOST", base},
        {"AMFPHP_GATEWAY", std::string(RemotingGateway::PATH.substr(1))},
        {"CALL_TIMEOUT", 10000},
        {"MAX_CONCURRENT_CALLS", 4},
        {"MAINTENANCE", state.maintenance()},
        {"ALLOWED_LANGUAGES", "fr,en"},
        {"DEFAULT_LANGUAGE", "en"},
        {"TEXTS_FILES", textFiles(state)},
        {"TEXTS_FILES_LOCATION", "data/texts/$LANG/"},
        {"ITEMS_SWF_FILES", "data/0.swf,data/3d/avatar/items/avatar_items.json"},
        {"VERSION_SOUNDS", 1},
        {"SEND_FLASH_LOGS", false},
        {"SEND_FLASH_LOGS_LIMIT", 5},
        {"SEND_FLASH_LOGS_COOLDOWN", 60000},
        {"SEND_APP_SCREENSHOT", false},
        {"NAMESPACE", "dev"},
        {"DEBUG_KEY", 16777234},
        {"PREVIEW_QUALITY", 80},
        {"PREVIEW_CONTENT_TYPE", "jpg"},
        {"SEND_IMAGE_SERVICE",
         "SITE_URLpreview/upload?type=P_TYPE&name=P_NAME&uid=USER_ID&ext=EXTENSION"},
        {"SUPPORT_URL", base + "support"},
        {"TEST_USERLIST", "dev1,dev2,dev3"},
        {"FB_LOGIN_ENABLED", false},
        // Player and services
        {"XP_STEPS", ExperienceSteps::text()},
        {"CAN_PLAY", "Y"},
        {"CHECK_ADMIN_FLAG", false},
        {"EVENT_INTRO_WATCHED", 1},
        {"EVENT_LOW_CPU_WARNING", 2},
        {"EVENT_BUDDIES_CLICKED", 3},
        {"TRACKER_ID", ""},
        {"PUSH_NOTIFICATIONS", false},
        {"PUSH_TOKEN_EXPIRATION", 604800},
        {"ANDROID_GCM_ID", ""},
        {"LOCAL_NOTIFICATIONS", true},
        {"FB_APP_ID", "0"},
        {"FB_SITE_URL", base},
        {"FB_PERMISSIONS", "public_profile,user_friends"},
        {"FB_PROFILE_FIELDS", "id,name,first_name,gender,locale"},
        {"FB_PUBLISH_ACTIONS", false},
        {"FB_PUBLISH_URL", base},
        {"FB_APP_NAME", "velto-dev"},
        {"FB_INVITE_COOLDOWN", 1440},
        {"FB_REG_INVITE_COOLDOWN", 4320},
        {"FB_MAX_INVITE", 50},
        {"FB_NB_INVITE_DEFAULT", 10},
        {"AD_PLACEMENTS", ""},
        {"AD_PRIORITY", "admob,chartboost"},
        {"ADMOB_ANDROID_ID", ""},
        {"ADMOB_IOS_ID", ""},
        {"CHARTBOOST_APP_ID", ""},
        {"CHARTBOOST_APP_SIGNATURE", ""},
        {"ANDROID_APP_ID", "com.example.velto.dev"},
        {"IOS_APP_ID", "0"},
        // Live game
        {"PRELOAD_STREAM", true},
        {"END_GAME_REPORT", ""},
        {"RATE_AFTER_VICTORY", false},
        {"MIN_BUZZ_TIME", 300},
        {"PRIVATE_GAME_URL", base + "join?code=$CODE"},
        {"PRIVATE_GAMES", true},
        {"WIFI_NEEDED", false},
        {"SFS_HOST", "127.0.0.1"},
        {"SFS_PORT", game},
        {"SFS_PORT_ALT1", game},
        {"SFS_PORT_ALT2", game},
        {"SFS_DEBUG", false},
        {"SFS_BLUEBOX", false},
        {"SFS_SEPARATOR", "%"},
        {"SFS_BUDDY_ENABLED", true},
        {"SFS_BUDDY_HOST", "127.0.0.1"},
        {"SFS_BUDDY_PORT", buddy},
        {"SFS_BUDDY_TAKEOVER_WORD", state.buddyTakeOverWord()},
        {"MAX_BUDDIES", 100},
        {"DEFAULT_LAG", GameDirector::CLIENT_LAG},
        {"STREAM_LOAD_TIMEOUT", 10000},
        {"MUSIC_BUFFER_TIME", 1000},
        {"MUSIC_PAUSE_BUFFER_TIME", 3000},
        {"RATE_AFTER_DEFEAT_M1", false},
        {"RATE_AFTER_DEFEAT_M2", false},
        {"RATE_AFTER_DEFEAT_M3", false},
        // Game screen
        {"CHAT_MESSAGE_DISPLAY_TIME", 4000},
        {"BLACKLIST_FILTER", "*"},
        {"PRIVATEGAME_NOTIFY_ENABLED", true},
        {"BUZZ_KEYCODES", "32"},
        {"ANSWER_KEYCODES", "13"},
        {"SMALL_CHAT_MAX_CHARS", 60},
        {"REPORT_ABUSE_ACTIVE", true},
        {"DISP_WRITING", true},
        {"CHAT_SEND_MESSAGE_KEYCODE", 13},
        {"CHAT_FOCUS_KEYCODE", 9},
        {"CHAT_COOLDOWN_TIME", 1000},
        // Checked by checkTempAnswer each second; the last check sends before the director's
        // answer time (GameDirector::ANSWER_TIME) runs out.
        {"CHECK_ANSWER_INTERVAL", 1000},
        {"MAX_CHECK_ANSWER", 8},
        {"CHECK_ANSWER_AMF", true},
        {"REPORT_ABUSE_LIMIT", 3},
        // Avatars
        {"NEW_ITEMS_DAYS", 7},
        {"VERSION_ITEMS", "0"},
        {"VERSION_AVATARS_DEF", "0"},
        {"VERSION_AVATARPROPS", 1},
        {"THUMB_IMAGE_URL", "SITE_URLimages/thumbs/USER_ID_P_WIDTHxP_HEIGHT.png"},
        {"IMAGES_URL", origin},
        {"ENABLE_EDITOR_DANSE", true},
        // Home and HUD
        {"CPU_SCORE_WARNING", 100000},
        {"PRIVATE_GAME_IN_JUKEBOX", true},
        // Popups
        {"RATE_MIN_TO_STORE", 4},
        {"PSEUDO_MAX_SIZE", 16},
        {"PSEUDO_MIN_SIZE", 3},
        {"GAME_CODE_MAX_SIZE", 6},
        {"HELP_URL", base + "help"},
        {"NEW_FRIEND_REWARD", 50},
        {"ABOUT_URL", base + "about"},
        {"PRIVACY_POLICY_URL", base + "privacy"},
        {"FB_PRIVATEGAME_ASK_TAGS", false},
        {"GEO_LANGUAGES_FR", "FR,BE,CH,CA"},
        {"GEO_LANGUAGES_EN", "GB,US"},
    });
    // Applied last so that an override wins over a built-in value, and may also add a key not
    // listed above. Values already derived are not worked out again: overriding ROOT_PATH leaves
    // SITE_URL and the other addresses built from `base` as they were.
    for (const auto& [key, value] : state.configOverrides()) {
        // A null override removes the key, which lets a test see how a client copes without it;
        // {"PING_MAX_TRIES": null} sends a configuration with no such entry.
        if (value.isNull()) {
            c.asObject().erase(key);
        } else {
            c.set(key, value);
        }
    }
    // The session key a debug client starts with; a development value, known to no session.
    if (c["DEBUG"].toBoolean() && !c.asObject().has("DEBUG_AUTH_KEY") &&
        !state.configOverrides().has("DEBUG_AUTH_KEY")) {
        // Looks at DEBUG after the overrides, as the table itself sets it to false. An override
        // that names DEBUG_AUTH_KEY prevents this default even when it is null, so a test can have
        // debugging on and no key at all.
        c.set("DEBUG_AUTH_KEY", "0d0e0b0d0e0b0d0e0b0d0e0b0d0e0b0d");
    }
    return c;
}

void ConfigArea::install(DevServer& server) {
    server.jsonService().add("getConfig", [](const JsonRequest& req) {
        // Asked before anything is built, so a forced failure reads neither the locale nor the
        // text directory.
        if (req.state.takeGetConfigFailure()) {
            return JsonReply::failure("SERVICE_UNAVAILABLE", 503, 503);
        }
        return JsonReply::ok(configuration(req.baseUrl, req.param("locale"), req.state));
    });
}

}  // namespace devserver
