#pragma once

#include "platform/core/Value.h"

namespace velto {

// Timings of a call's last reply, handed to the callbacks of calls with option `info`.
struct CallStats {
    // From sending the attempt to its reply, to the opening of the connection, and from the
    // opening to the reply (ms).
    double totalTime = 0;
    double openingTime = 0;
    double receiptTime = 0;
    // False until a reply came; a call refused at entry has only totalTime (0).
    bool received = false;
    bool refused = false;

    static CallStats refusal() {
        CallStats s;
        s.refused = true;
        return s;
    }

    // {totalTime, openingTime, receiptTime}, {totalTime: 0} for a refusal, {} without a reply.
    rt::Value toValue() const {
        if (received) {
            return rt::Value::object({{"totalTime", totalTime},
                                      {"openingTime", openingTime},
                                      {"receiptTime", receiptTime}});
        }
        return refused ? rt::Value::object({{"totalTime", 0}}) : rt::Value::object();
    }
};

}  // namespace velto
