/*
 * Turns a runtime value into AMF3 bytes by recursion: a dispatcher writes a marker and payload,
 * and arrays and objects call back into it for what they hold. Strings, objects and traits have
 * separate tables that number what was written inline, and a repeat goes out as its number. Those
 * numbers must match the order in which a reader meets the same items, so an object takes its
 * index before anything nested in it. The tables carry over from one written value to the next
 * until they are reset.
 */
#include "platform/amf/Amf3Writer.h"

#include <atomic>
#include <cmath>

#include "platform/core/Diagnostics.h"

namespace rt::amf {

namespace {

constexpr std::uint32_t MAX_INLINE_LENGTH = 0x0FFFFFFF;  // (length << 1) | 1 must fit in 29 bits

// The range is that of a signed 29-bit integer, -2^28 to 2^28 - 1. Negative zero is turned away
// because an integer would lose its sign, so it goes out as a double.
bool fitsInteger(double n) {
    return std::isfinite(n) && n == std::trunc(n) && n >= -268435456.0 && n <= 268435455.0 &&
           !(n == 0 && std::signbit(n));
}

// True when a sealed object's members are those traits name, in the same order.
bool sameMembers(const std::vector<std::string>& members, const rt::Object& o) {
    // Equal sizes are what keep the name iterator below from running past the end.
    if (members.size() != o.size()) {
        return false;
    }
    auto name = members.begin();
    for (const auto& [k, _] : o) {
        if (*name++ != k) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> Amf3Writer::encode(const rt::Value& value) {
    Amf3Writer w;
    w.write(value);
    return w.take();
}

void Amf3Writer::write(const rt::Value& value) {
    this->value(value, 0);
}

// Tables and counters must be cleared together, since a leftover entry would give an index from
// the old numbering. The reader has to reset its own tables at the same point in the stream.
void Amf3Writer::resetReferences() {
    strings_.clear();
    objects_.clear();
    traits_.clear();
    traitCount_ = 0;
    objectCount_ = 0;
    keep_.clear();
}

void Amf3Writer::number(double n) {
    if (fitsInteger(n)) {
        out_->u8(0x04);
        // Negatives go out in two's complement cut to 29 bits: -1 becomes 0x1FFFFFFF, written as
        // FF FF FF FF.
        out_->u29(static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
    } else {
        out_->u8(0x05);
        out_->f64(n);
    }
}

void Amf3Writer::utf8vr(std::string_view s) {
    // The empty string is always inline and never enters the table.
    if (s.empty()) {
        out_->u8(0x01);
        return;
    }
    auto it = strings_.find(s);
    if (it != strings_.end()) {
        // A clear low bit marks a reference, so index 3 is written as 6; a set one marks an inline
        // length, so five bytes give 0x0B.
        out_->u29(it->second << 1);
        return;
    }
    if (s.size() > MAX_INLINE_LENGTH) {
        Diagnostics::warning("[Amf3Writer] string too long, written empty");
        // This is the inline empty string, which takes no index, so the table is left untouched.
        out_->u8(0x01);
        return;
    }
    auto index = static_cast<std::uint32_t>(strings_.size());
    strings_.emplace(std::string(s), index);
    out_->u29((static_cast<std::uint32_t>(s.size()) << 1) | 1);
    out_->raw(s);
}

void Amf3Writer::inlineText(std::string_view s) {
    if (s.size() > MAX_INLINE_LENGTH) {
        Diagnostics::warning("[Amf3Writer] text too long, written empty");
        s = {};
    }
    out_->u29((static_cast<std::uint32_t>(s.size()) << 1) | 1);
    out_->raw(s);
}

// A null identity still uses up an index but can never be referenced. That is why indexes come
// from objectCount_ and not from the size of objects_: after a date at index 0, an array takes
// index 1 as the first entry in the map.
bool Amf3Writer::objectReference(const rt::Value& v, const void* identity) {
    if (identity != nullptr) {
        auto it = objects_.find(identity);
        if (it != objects_.end()) {
            out_->u29(it->second << 1);
            return true;
        }
        objects_.emplace(identity, objectCount_);
        keep_.push_back(v);
    }
    ++objectCount_;
    return false;
}

void Amf3Writer::value(const rt::Value& v, int depth) {
    using T = rt::Value::Type;
    // Only containers are cut off, as scalars don't recurse. The check comes before the marker, so
    // the null replaces the whole value and no object index is taken.
    if (depth > MAX_DEPTH && (v.isArray() || v.isObject())) {
        Diagnostics::warning("[Amf3Writer] value nested too deep, written as null");
        out_->u8(0x01);
        return;
    }
    switch (v.type()) {
        case T::Undefined:
            out_->u8(0x00);
            break;
        case T::Null:
            out_->u8(0x01);
            break;
        case T::Boolean:
            out_->u8(v.toBoolean() ? 0x03 : 0x02);
            break;
        case T::Number:
            number(v.asNumber());
            break;
        case T::String:
            out_->u8(0x06);
            utf8vr(v.asString());
            break;
        case T::Date:
            out_->u8(0x08);
            // Called only to use up the index a reader gives this date; with no identity the
            // result is always false.
            objectReference(v, nullptr);
            out_->u8(0x01);
            out_->f64(v.asNumber());
            break;
        case T::Xml:
            out_->u8(0x0B);
            objectReference(v, nullptr);
            inlineText(v.asString());
            break;
        case T::Bytes: {
            out_->u8(0x0C);
            if (objectReference(v, v.identity())) {
                break;
            }
            const auto& b = v.asBytes();
            if (b.size() > MAX_INLINE_LENGTH) {
                Diagnostics::warning("[Amf3Writer] byte array too long, written empty");
                out_->u8(0x01);
                break;
            }
            out_->u29((static_cast<std::uint32_t>(b.size()) << 1) | 1);
            out_->raw(b.data(), b.size());
            break;
        }
        case T::Array:
            array(v, depth);
            break;
        case T::Object:
            object(v, depth);
            break;
    }
}

void Amf3Writer::array(const rt::Value& v, int depth) {
    out_->u8(0x09);
    if (objectReference(v, v.identity())) {
        return;
    }
    const auto& items = v.asArray();
    out_->u29((static_cast<std::uint32_t>(items.size() & MAX_INLINE_LENGTH) << 1) | 1);
    out_->u8(0x01);  // no associative part
    for (const auto& item : items) {
        value(item, depth + 1);
    }
}

void Amf3Writer::object(const rt::Value& v, int depth) {
    out_->u8(0x0A);
    if (objectReference(v, v.identity())) {
        return;
    }
    const auto& o = v.asObject();
    // Typed objects are sealed (their members are the class's); anonymous ones are dynamic.
    bool dynamic = o.className.empty();
    // Anonymous objects share the empty class name as their key. Their member list stays empty, so
    // the first traits made for them serve all later ones.
    auto known = traits_.try_emplace(o.className).first;
    const Traits* traits = nullptr;
    for (const auto& t : known->second) {
        if (dynamic || sameMembers(t.members, o)) {
            traits = &t;
            break;
        }
    }
    if (traits != nullptr) {
        // Low bits 01 mean a traits reference: index 2 is written as 9.
        out_->u29((traits->index << 2) | 1);
    } else {
        // The index counts traits across all classes, not within this class's list.
        Traits made{{}, traitCount_++};
        if (!dynamic) {
            made.members.reserve(o.size());
            for (const auto& [k, _] : o) {
                made.members.emplace_back(k);
            }
        }
        known->second.push_back(std::move(made));
        std::uint32_t sealed = dynamic ? 0 : static_cast<std::uint32_t>(o.size());
        // Low bits 11 mean inline traits, the next marks externalizable, the one after dynamic,
        // and the sealed count sits above. Two sealed members give 0x23; an anonymous object gives
        // 0x0B.
        out_->u29(((sealed & 0x01FFFFFF) << 4) | (dynamic ? 0x08 : 0) | 0x03);
        utf8vr(o.className);
        if (!dynamic) {
            for (const auto& [k, _] : o) {
                utf8vr(k);
            }
        }
    }
    if (!dynamic) {
        // Sealed values go out without names, so they must follow the order of the names in the
        // traits; sameMembers compares that order before traits are reused.
        for (const auto& [_, member] : o) {
            value(member, depth + 1);
        }
        return;
    }
    for (const auto& [k, member] : o) {
        // An empty name would read as the end of the members.
        if (k.empty()) {
            // Said once a run: a value full of such members must not flood the log.
            static std::atomic<bool> said{false};
            if (!said.exchange(true)) {
                Diagnostics::warning("[Amf3Writer] member with an empty name left out");
            }
            continue;
        }
        utf8vr(k);
        value(member, depth + 1);
    }
    // The empty name closes the dynamic members, and is needed even when there are none.
    out_->u8(0x01);
}

}  // namespace rt::amf
