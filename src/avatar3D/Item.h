#pragma once

#include <memory>
#include <string>

namespace velto {

// One entry of the item catalogue.
struct Item {
    static constexpr const char* CURRENCY_CASH = "cash";
    std::string itemId;  // "I" and the catalogue id
    std::string name;    // upper case; also the icon's frame label and the arts' itemId
    std::string group = "GOODIES";
    int cash = 0;
    int price = 0;
    std::string currency = CURRENCY_CASH;
    int value = 1;  // pack size
    bool desactivated = false;
};
using ItemPtr = std::shared_ptr<Item>;

}  // namespace velto
