// A buddy server's message read as the buddy connection reads it: the real-time decoder, then
// the buddy commands that fill the buddy records (lists, status changes, messages, actions).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classes/BuddyRecord.h"
#include "classes/Player.h"
#include "classes/SFSBuddy.h"
#include "utils/Config.h"
#include "utils/Updater.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        velto::Config::setValue("SFS_BUDDY_ENABLED", "1");
        // No player yet: the connection is made, but waits for the player to dial out.
        velto::Player::me()->AMFUserId = 0;
        return true;
    }();
    (void)ready;
    velto::SFSBuddy::reset();
    velto::SFSBuddy::connect();
    rt::RealtimeClient* client = velto::SFSBuddy::client();
    if (!client) {
        __builtin_trap();
    }
    client->setMaxMessageSize(64 * 1024);
    client->handleMessage(std::string_view(reinterpret_cast<const char*>(data), size));
    for (auto& [id, record] : velto::SFSBuddy::buddies()) {
        if (record.lvl != velto::BuddyRecord::rankOf(record.status)) {
            __builtin_trap();
        }
        (void)id;
    }
    velto::SFSBuddy::reset();
    // What a message scheduled for a later frame goes with this run: no frame follows.
    velto::Updater::timer().clearAllEvents();
    return 0;
}
