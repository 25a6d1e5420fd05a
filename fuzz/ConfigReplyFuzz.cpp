// The configuration reply as the start-up takes it in: decoded, poured into the table through
// the configuration channel, then read back as the typed values the client uses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "classes/Player.h"
#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"
#include "utils/Config.h"
#include "utils/IConfigChannel.h"
#include "utils/Texts.h"

namespace {

// Answers each request with the reply under test.
class ReplyChannel : public velto::IConfigChannel {
  public:
    rt::Value reply;
    void post(const std::string&, const rt::Value&, OnReply onReply, OnError) override {
        onReply(reply);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto channel = [] {
        auto c = std::make_shared<ReplyChannel>();
        velto::ConfigChannel::install(c);
        return c;
    }();
    auto reply = rt::Value::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply) {
        return 0;
    }
    channel->reply = *reply;
    velto::Config::reset();
    velto::Player::resetForTests();
    bool complete = false;
    velto::Config::loadFromUrl("http://config.test/", rt::Value::object(), [&] { complete = true; },
                               {});
    if (complete != reply->isObject()) {
        __builtin_trap();
    }
    for (const auto& [key, value] : velto::Config::values()) {
        (void)velto::Config::getStr(key);
        (void)velto::Config::getBoolean(key);
        (void)velto::Config::getNum(key);
        (void)velto::Config::getInt(key);
        (void)velto::Config::exists(key);
        (void)value;
    }
    // The values read in a special way: the experience steps, the real-time separator, the
    // texts' location and languages.
    for (double xp : {0.0, 1.0, 1e3, 1e9}) {
        (void)velto::Player::getXPData(xp);
    }
    rt::RealtimeClient client;
    if (auto sep = velto::Config::getStr("SFS_SEPARATOR")) {
        (void)client.setRawProtocolSeparator(*sep);
    }
    (void)velto::Texts::languageLocation(velto::Config::getStr("TEXTS_FILES_LOCATION").value_or(""),
                                         "en");
    (void)velto::Texts::isValidLanguage(velto::Config::getStr("DEFAULT_LANGUAGE").value_or(""));
    (void)velto::Config::DEBUG();
    return 0;
}
