#pragma once

#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace velto {

// A pending buddy request or a recent opponent, as the remoting service lists them.
struct BuddyContact {
    double userId = 0;
    std::string pseudo;
    rt::Value fuid = rt::Value::null();
    rt::Value fullName;  // undefined when absent
    std::string scores;  // last opponents: "my wins-their wins"

    static BuddyContact fromValue(const rt::Value& record);
    // Every object of a list; anything else gives an empty list.
    static std::vector<BuddyContact> listFrom(const rt::Value& list);
};

}  // namespace velto
