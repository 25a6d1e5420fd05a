/*
 * Supplies the pieces that the AMF tests share: conversion between hex text and bytes, strict
 * comparison of values, and builders for typed and deeply nested values. Tests write packets as
 * spaced hex, turn them into bytes with hex, and compare results as toHex text so that a mismatch
 * can be read. deepEquals serves the decoding direction, where there are no bytes to compare. The
 * functions are inline because several test sources include them.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace amftest {

// "0A 0B 01" -> {0x0A, 0x0B, 0x01}; spaces and line breaks are ignored.
inline std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    // Holds the first digit of a pair until the second arrives; -1 means that none is waiting. For
    // "0A" it becomes 0, then 0 * 16 + 10 is pushed and it returns to -1.
    int high = -1;
    for (char c : text) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        // A skipped character leaves a waiting digit in place, so a pair may even be split by a
        // space.
        if (d < 0) {
            continue;
        }
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    return out;
}

inline std::string toHex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Room for a space, two digits and the terminating zero, the longest text one byte produces.
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", bytes[i]);
        out += buf;
    }
    return out;
}

// The first vector is taken by value, so appending to it leaves the caller's own vector unchanged.
inline std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a,
                                        const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Same types, same contents, members in the same order, same class names; NaN equals NaN and
// -0 differs from 0, so that number encodings are checked exactly.
inline bool deepEquals(const rt::Value& a, const rt::Value& b) {
    using T = rt::Value::Type;
    // Comparing types first lets the switch use the same accessor on both values.
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case T::Undefined:
        case T::Null:
            return true;
        case T::Boolean:
            return a.toBoolean() == b.toBoolean();
        case T::Number:
        case T::Date: {
            double x = a.asNumber(), y = b.asNumber();
            if (std::isnan(x) || std::isnan(y)) {
                return std::isnan(x) && std::isnan(y);
            }
            // The == operator treats 0 and -0 as equal, hence the extra look at the sign bits.
            return x == y && std::signbit(x) == std::signbit(y);
        }
        case T::String:
        case T::Xml:
            return a.asString() == b.asString();
        case T::Bytes:
            return a.asBytes() == b.asBytes();
        case T::Array: {
            const auto &x = a.asArray(), &y = b.asArray();
            // Equal sizes are needed before the loop, which indexes both arrays with one counter.
            if (x.size() != y.size()) {
                return false;
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                // The recursion follows the nesting and keeps no record of visited values, so a
                // value must not contain itself.
                if (!deepEquals(x[i], y[i])) {
                    return false;
                }
            }
            return true;
        }
        case T::Object: {
            const auto &x = a.asObject(), &y = b.asObject();
            if (x.className != y.className || x.size() != y.size()) {
                return false;
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                // Entries are compared position by position, which is what makes member order
                // count: {a, b} differs from {b, a}.
                if (x.entries()[i].first != y.entries()[i].first ||
                    !deepEquals(x.entries()[i].second, y.entries()[i].second)) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

inline rt::Value typed(std::string className,
                       std::initializer_list<std::pair<std::string, rt::Value>> members) {
    // The members go in as for an anonymous object; the class name set afterwards is what makes
    // the writer emit a sealed typed object.
    rt::Value v = rt::Value::object(members);
    v.asObject().className = std::move(className);
    return v;
}

// An array nested `depth` times around an empty one.
inline rt::Value nested(int depth) {
    // Built from the inside out: depth 0 is [] and depth 2 is [[[]]], so the result holds depth +
    // 1 arrays.
    rt::Value v = rt::Value::array();
    for (int i = 0; i < depth; ++i) {
        v = rt::Value::array({v});
    }
    return v;
}

}  // namespace amftest
