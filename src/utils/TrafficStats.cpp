/*
 * Averages the probe values above 0 and turns the rounded mean into a status and a health score.
 * Each status has its own band of health: ok runs from 1 down to 0.6, warning from 0.6 to 0.4,
 * weak from 0.4 to 0.01, and a mean of 0 scores 0. toValue then lays a rated summary out as a
 * plain object.
 */
#include "utils/TrafficStats.h"

#include <algorithm>
#include <cmath>

namespace velto {

TrafficStats TrafficStats::rate(const std::vector<double>& pings, double ok, double warning) {
    TrafficStats t;
    t.empty = false;
    t.pings = pings;
    double sum = 0;
    int count = 0;
    for (double v : pings) {
        if (v > 0) {
            sum += v;
            ++count;
        } else {
            ++t.loses;
        }
    }
    t.avg = count > 0 ? std::round(sum / count) : 0;
    // Missing or negative thresholds read as 0, and never divide: a network cannot be rated
    // "ok" or "warning" against a threshold of 0.
    if (!(warning > 0)) {
        warning = 0;
    }
    if (!(ok > 0)) {
        ok = 0;
    }
    // With equal thresholds the last branch below is never reached, so warning - ok is above 0
    // where it divides.
    ok = std::min(ok, warning);
    double health;
    if (t.avg == 0) {
        health = 0;
        t.status = "not connected";
    } else if (t.avg > warning) {
        t.status = "weak";
        health = warning > 0 ? std::max(0.4 - 0.4 * (t.avg - warning) / warning, 0.01) : 0.01;
    } else if (t.avg <= ok) {
        t.status = "ok";
        health = 1 - 0.4 * t.avg / ok;
    } else {
        t.status = "warning";
        // With ok 100, warning 300 and avg 200: 0.6 - 0.2 * 100 / 200 = 0.5.
        health = 0.6 - 0.2 * (t.avg - ok) / (warning - ok);
    }
    t.health = std::round(health * 100) / 100;
    return t;
}

rt::Value TrafficStats::toValue() const {
    rt::Value v = rt::Value::object();
    if (empty) {
        return v;
    }
    rt::Value list = rt::Value::array();
    for (double p : pings) {
        list.push(p);
    }
    v.set("pings", list);
    v.set("avg", avg);
    v.set("health", health);
    v.set("status", status);
    v.set("wifi", wifi);
    v.set("mobileData", mobileData);
    v.set("loses", loses);
    return v;
}

}  // namespace velto
