#pragma once

#include <string>

#include "platform/core/Value.h"

namespace velto {

// One way to unlock a playlist: `amount` coins or tokens (`cur`), sent as `pricingId`.
struct PricingOption {
    rt::Value id;
    std::string cur;
    double amount = 0;
    std::string lbl;  // shown as the text "UNLOCK_LABEL_" + lbl

    static PricingOption fromValue(const rt::Value& record);
};

}  // namespace velto
