#pragma once

namespace velto {

// The types of the messages one player sends another through the buddy server.
struct BuddyMessage {
    static constexpr const char* INVITE = "INVITE";  // [game code, playlist label]
    static constexpr const char* INVITE_ACCEPT = "INVITE_ACCEPT";
    static constexpr const char* INVITE_REJECT = "INVITE_REJECT";
    static constexpr const char* INVITE_IGNORE = "INVITE_IGNORE";
    static constexpr const char* REQUEST = "REQUEST";
    static constexpr const char* REQUEST_CONFIRM = "REQUEST_CONFIRM";
    // Local notices, never sent.
    static constexpr const char* REQUEST_SENT = "REQUEST_SENT";
    static constexpr const char* INVITE_SENT = "INVITE_SENT";
    static constexpr const char* USERNAME_ALREADY_TAKEN = "USERNAME_ALREADY_TAKEN";
};

}  // namespace velto
