#include "classes/GetInfoReply.h"

#include <pugixml.hpp>

namespace velto {

GetInfoReply GetInfoReply::read(const pugi::xml_document& reply) {
    GetInfoReply r;
    pugi::xml_node root = reply.child("GET_INFO");
    r.ok = std::string(root.attribute("OK").as_string()) == "Y";
    pugi::xml_node info = root.child("PLAYER_INFO");
    r.swfVersion = info.attribute("SWF_VERSION").as_string();
    r.minSwfVersion = info.attribute("MIN_SWF_VERSION").as_string();
    r.deactivated = std::string(info.attribute("DEL_FLG").as_string()) == "Y";
    r.deactivatedSecondsLeft = info.attribute("DEL_TIMELEFT").as_double(0);
    std::string invite = info.attribute("DISPLAY_INVITE_POPUP").as_string("1");
    r.inviteFriends = invite != "N" && invite != "0";
    return r;
}

}  // namespace velto
