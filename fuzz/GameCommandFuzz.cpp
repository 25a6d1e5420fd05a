// A game server's message read as the live game reads it: the real-time decoder, the extension
// response's command and parameters, then every record of the game commands taken from them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classes/AnswerResult.h"
#include "classes/BuzzNotice.h"
#include "classes/ExtensionMessage.h"
#include "classes/Extract.h"
#include "classes/ExtractSource.h"
#include "classes/GameMessage.h"
#include "classes/GameRewards.h"
#include "classes/PointsEvent.h"
#include "classes/ResultEntry.h"
#include "classes/StreamSettings.h"
#include "platform/realtime/RealtimeClient.h"

namespace {

// Anything but an array is skipped, so the caller can pass a member or the whole parameters
// without checking their type.
void readSources(const rt::Value& list) {
    if (!list.isArray()) {
        return;
    }
    for (const rt::Value& v : list.asArray()) {
        velto::ExtractSource s = velto::ExtractSource::fromValue(v);
        (void)s.audioUrl();
        (void)s.storeUrl(true);
        (void)s.storeLabel();
        (void)s.hasExtractId();
        // What a source writes must read back to the same source.
        velto::ExtractSource again = velto::ExtractSource::fromValue(s.toValue());
        // Three fields decide whether the source survived toValue and fromValue; the others are
        // not compared.
        if (again.previewData != s.previewData || again.encrypted != s.encrypted ||
            again.storePageUrl != s.storePageUrl) {
            __builtin_trap();
        }
    }
}

// Every record type reads the same parameters whatever the command was, so each reader also meets
// fields meant for another.
void readRecords(const rt::Value& params) {
    velto::BuzzNotice buzz = velto::BuzzNotice::fromValue(params);
    (void)buzz.isStrong();
    (void)velto::AnswerResult::fromValue(params);
    (void)velto::PointsEvent::fromValue(params);
    (void)velto::GameMessage::fromValue(params);
    (void)velto::GameRewards::fromValue(params);
    (void)velto::StreamSettings::fromValue(params);
    velto::Extract question(params);
    (void)question.pictureUrl("artist");
    (void)question.pictureUrl("album");
    readSources(params["extracts"]);
    // An array is read twice, its items once as result entries and once as sources.
    if (params.isArray()) {
        for (const rt::Value& item : params.asArray()) {
            velto::ResultEntry entry = velto::ResultEntry::fromValue(item);
            (void)entry;
        }
        readSources(params);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::RealtimeClient client;
    // Caps a message at 65,536 bytes.
    client.setMaxMessageSize(64 * 1024);
    // The handler has to be in place before handleMessage, as it is the only way to readRecords;
    // input that raises no extension response reads no record.
    client.onExtensionResponse.add(
        [](const std::string&, const rt::Value& response, rt::XtProtocol protocol) {
            velto::ExtensionMessage message = velto::ExtensionMessage::read(response, protocol);
            readRecords(message.params);
        });
    // The whole input goes in as a single message, without the stream framing of feed.
    client.handleMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
