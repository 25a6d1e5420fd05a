/*
 * Builds the client's configuration by calling ConfigArea::configuration directly, with no server
 * running, and checks what comes back. Each test makes a temporary data directory, a DevState over
 * it, and then the configuration from a base URL, a locale and that state. The first test guards
 * the set of keys, the second the values drawn from the state's ports and the text files on disk.
 * Ports and files have to be in place before the configuration is built, since the test reads the
 * value returned by that one call.
 */
#include "services/ConfigArea.h"

#include <gtest/gtest.h>

#include "DevState.h"
#include "devserver/DevServerTestSupport.h"

using devserver::ConfigArea;
using devserver::DevState;

// Asks mainly for presence: apart from LANG and IMAGES_URL no value is compared, so a listed key
// may change its value without failing here.
TEST(ConfigAreaTest, AnswersEveryKeyTheClientReads) {
    // The comparison runs one way. A name added here fails until the configuration holds it, but a
    // key that only the configuration holds goes unnoticed, with GET_INFO_REPORT as the one
    // exception checked below.
    const char* const keys[] = {"DEBUG",
                                "ROOT_PATH",
                                "MODE",
                                "LANG",
                                "TEXTS_PLURAL_SEPARATOR",
                                "VERSION_TEXTS",
                                "SOFT_KEYBOARD",
                                "VIRTUAL_KEYBOARD",
                                "DEFAULT_KEYBOARD",
                                "AZERTY_COUNTRY_LIST",
                                "PING_MAX_TRIES",
                                "TRAFFIC_BOOSTER_INTERVAL",
                                "TRAFFIC_BOOSTER_URL",
                                "TRAFFIC_BOOSTER_TIMEOUT",
                                "TRAFFIC_BOOSTER_SFS_MULTIPLY",
                                "TRAFFIC_BOOSTER_PENALTY",
                                "NETWORK_OK",
                                "NETWORK_WARNING",
                                "SIMULATED_AMF_LAG",
                                "SITE_URL",
                                "STATIC_URL",
                                "ALLOW_DOMAIN",
                                "AMFPHP_HOST",
                                "AMFPHP_GATEWAY",
                                "CALL_TIMEOUT",
                                "MAX_CONCURRENT_CALLS",
                                "MAINTENANCE",
                                "ALLOWED_LANGUAGES",
                                "DEFAULT_LANGUAGE",
                                "TEXTS_FILES",
                                "TEXTS_FILES_LOCATION",
                                "ITEMS_SWF_FILES",
                                "VERSION_SOUNDS",
                                "SEND_FLASH_LOGS",
                                "SEND_FLASH_LOGS_LIMIT",
                                "SEND_FLASH_LOGS_COOLDOWN",
                                "SEND_APP_SCREENSHOT",
                                "NAMESPACE",
                                "DEBUG_KEY",
                                "PREVIEW_QUALITY",
                                "PREVIEW_CONTENT_TYPE",
                                "SEND_IMAGE_SERVICE",
                                "SUPPORT_URL",
                                "TEST_USERLIST",
                                "FB_LOGIN_ENABLED",
                                "XP_STEPS",
                                "CAN_PLAY",
                                "CHECK_ADMIN_FLAG",
                                "EVENT_INTRO_WATCHED",
                                "EVENT_LOW_CPU_WARNING",
                                "EVENT_BUDDIES_CLICKED",
                                "TRACKER_ID",
                                "PUSH_NOTIFICATIONS",
                                "PUSH_TOKEN_EXPIRATION",
                                "ANDROID_GCM_ID",
                                "LOCAL_NOTIFICATIONS",
                                "FB_APP_ID",
                                "FB_SITE_URL",
                                "FB_PERMISSIONS",
                                "FB_PROFILE_FIELDS",
                                "FB_PUBLISH_ACTIONS",
                                "FB_PUBLISH_URL",
                                "FB_APP_NAME",
                                "FB_INVITE_COOLDOWN",
                                "FB_REG_INVITE_COOLDOWN",
                                "FB_MAX_INVITE",
                                "FB_NB_INVITE_DEFAULT",
                                "AD_PLACEMENTS",
                                "AD_PRIORITY",
                                "ADMOB_ANDROID_ID",
                                "ADMOB_IOS_ID",
                                "CHARTBOOST_APP_ID",
                                "CHARTBOOST_APP_SIGNATURE",
                                "ANDROID_APP_ID",
                                "IOS_APP_ID",
                                "PRELOAD_STREAM",
                                "END_GAME_REPORT",
                                "RATE_AFTER_VICTORY",
                                "MIN_BUZZ_TIME",
                                "PRIVATE_GAME_URL",
                                "PRIVATE_GAMES",
                                "WIFI_NEEDED",
                                "SFS_HOST",
                                "SFS_PORT",
                                "SFS_PORT_ALT1",
                                "SFS_PORT_ALT2",
                                "SFS_DEBUG",
                                "SFS_BLUEBOX",
                                "SFS_SEPARATOR",
                                "SFS_BUDDY_ENABLED",
                                "SFS_BUDDY_HOST",
                                "SFS_BUDDY_PORT",
                                "MAX_BUDDIES",
                                "DEFAULT_LAG",
                                "STREAM_LOAD_TIMEOUT",
                                "MUSIC_BUFFER_TIME",
                                "MUSIC_PAUSE_BUFFER_TIME",
                                "CHAT_MESSAGE_DISPLAY_TIME",
                                "BLACKLIST_FILTER",
                                "PRIVATEGAME_NOTIFY_ENABLED",
                                "BUZZ_KEYCODES",
                                "ANSWER_KEYCODES",
                                "SMALL_CHAT_MAX_CHARS",
                                "REPORT_ABUSE_ACTIVE",
                                "DISP_WRITING",
                                "CHAT_SEND_MESSAGE_KEYCODE",
                                "CHAT_FOCUS_KEYCODE",
                                "CHAT_COOLDOWN_TIME",
                                "CHECK_ANSWER_INTERVAL",
                                "MAX_CHECK_ANSWER",
                                "CHECK_ANSWER_AMF",
                                "REPORT_ABUSE_LIMIT",
                                "NEW_ITEMS_DAYS",
                                "VERSION_ITEMS",
                                "VERSION_AVATARS_DEF",
                                "VERSION_AVATARPROPS",
                                "THUMB_IMAGE_URL",
                                "IMAGES_URL",
                                "ENABLE_EDITOR_DANSE",
                                "CPU_SCORE_WARNING",
                                "PRIVATE_GAME_IN_JUKEBOX",
                                "RATE_MIN_TO_STORE",
                                "PSEUDO_MAX_SIZE",
                                "PSEUDO_MIN_SIZE",
                                "GAME_CODE_MAX_SIZE",
                                "HELP_URL",
                                "NEW_FRIEND_REWARD",
                                "ABOUT_URL",
                                "PRIVACY_POLICY_URL",
                                "FB_PRIVATEGAME_ASK_TAGS",
                                "GEO_LANGUAGES_FR",
                                "GEO_LANGUAGES_EN"};
    // Declared before the state so that it is destroyed after it: locals go in reverse order, and
    // the state was given this directory's path.
    devtest::TempDataDir dir;
    DevState state(dir.data());
    // The address serves only as text to build entries from; the test sends no request to it. Its
    // trailing slash matters for the IMAGES_URL check below.
    rt::Value c = ConfigArea::configuration("http://127.0.0.1:1/", "en_GB", state);
    for (const char* key : keys) {
        // EXPECT rather than ASSERT lets the loop go on after a miss, so one run names each
        // missing key.
        EXPECT_TRUE(c.has(key)) << key;
    }
    // Present only when a report is wanted: its presence alone asks for one.
    EXPECT_FALSE(c.has("GET_INFO_REPORT"));
    // Only the language part of the locale is kept: en_GB gives en.
    EXPECT_EQ(c["LANG"].asString(), "en");
    // The base URL went in with a trailing slash and comes out without one, so whatever appends a
    // path to IMAGES_URL has to bring its own slash.
    EXPECT_EQ(c["IMAGES_URL"].asString(), "http://127.0.0.1:1");
}

// Covers the entries that depend on the surroundings: two ports read from the state, the list of
// text files found on disk, and the language given for a locale that has no texts here.
TEST(ConfigAreaTest, AnnouncesTheRealTimePortsAndTheTextFilesPresent) {
    devtest::TempDataDir dir;
    // The four files set up the list expected below. b.xml exists for two languages but may appear
    // only once, and notes.txt must be left out as it is not XML. b.xml is also written before
    // a.xml, so the expected order can't come from the order of creation. The files are empty,
    // which shows that their names are enough.
    dir.write(dir.data() / "texts/fr/b.xml", "");
    dir.write(dir.data() / "texts/en/a.xml", "");
    dir.write(dir.data() / "texts/en/b.xml", "");
    dir.write(dir.data() / "texts/en/notes.txt", "");
    DevState state(dir.data());
    // The two ports differ so that a mix-up of the game and buddy entries would show; equal
    // numbers would hide it.
    state.setGamePort(4100);
    state.setBuddyPort(4200);
    // The locale names a language for which no directory was written, while fr and en both have
    // one.
    rt::Value c = ConfigArea::configuration("http://127.0.0.1:1/", "de_DE", state);
    EXPECT_EQ(c["SFS_PORT"].asNumber(), 4100);
    EXPECT_EQ(c["SFS_BUDDY_PORT"].asNumber(), 4200);
    // The whole string is compared, which fixes the order and the bare comma: a space after the
    // comma or a second b.xml would fail.
    EXPECT_EQ(c["TEXTS_FILES"].asString(), "a.xml,b.xml");
    // de_DE does not give de, as cutting the locale at the underscore would; it falls back to en.
    // fr has texts too but is not chosen.
    EXPECT_EQ(c["LANG"].asString(), "en");
}
