#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "classes/Player.h"
#include "utils/Config.h"

// A profile reply from the wire, applied to a local player: any bytes must leave it usable.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        velto::Config::setValue("XP_STEPS", "100,250");
        velto::Player::me()->AMFUserId = 42;
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str())) {
        return 0;
    }
    auto& me = velto::Player::me();
    me->updateFromXML(doc, false);
    (void)me->pseudo();
    (void)me->gender();
    (void)me->toString();
    (void)velto::Player::getXPData();
    return 0;
}
