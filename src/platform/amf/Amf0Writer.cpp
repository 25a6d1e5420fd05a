/*
 * Encodes runtime values as AMF0 by walking them recursively: value picks the marker, and members
 * writes name and value pairs up to the end mark. Every array or object written in full takes the
 * next reference number, and the counter must stay in step with the numbering a reader builds,
 * even for containers that cannot be referenced later. The AMF3 writer puts its bytes into the
 * same output, so switched values land in place.
 */
#include "platform/amf/Amf0Writer.h"

#include "platform/core/Diagnostics.h"

namespace rt::amf {

std::vector<std::uint8_t> Amf0Writer::encode(const rt::Value& value) {
    Amf0Writer w;
    w.write(value);
    return w.take();
}

void Amf0Writer::write(const rt::Value& value) {
    this->value(value, 0);
}

void Amf0Writer::writeAmf3(const rt::Value& value) {
    out_->u8(0x11);
    amf3_.write(value);
}

// Takes a reference number although the array has no identity to look up. If it is the first
// container written, the next object gets number 1, not 0.
void Amf0Writer::writeStrictArrayHeader(std::uint32_t count) {
    out_->u8(0x0A);
    out_->u32(count);
    ++objectCount_;
}

void Amf0Writer::writeEcmaArray(const rt::Object& o) {
    out_->u8(0x08);
    ++objectCount_;
    out_->u32(static_cast<std::uint32_t>(o.size()));
    members(o, 0);
}

// The counter and the table must go back together, or later references would point to the wrong
// containers.
void Amf0Writer::resetReferences() {
    objects_.clear();
    objectCount_ = 0;
    keep_.clear();
    amf3_.resetReferences();
}

void Amf0Writer::text(std::string_view s) {
    // The short form has a 16-bit length: 65535 bytes still fit, and 65536 need the long form.
    if (s.size() <= 0xFFFF) {
        out_->u8(0x02);
        out_->u16(static_cast<std::uint16_t>(s.size()));
    } else {
        out_->u8(0x0C);
        out_->u32(static_cast<std::uint32_t>(s.size()));
    }
    out_->raw(s);
}

// Has no marker and only a 16-bit length, so callers must rule out longer names first.
void Amf0Writer::key(std::string_view s) {
    out_->u16(static_cast<std::uint16_t>(s.size()));
    out_->raw(s);
}

// Returns true when a reference was written and the caller has nothing left to write. The
// container is registered before its contents are written, so an object that contains itself meets
// its own entry instead of recursing.
bool Amf0Writer::reference(const rt::Value& v, const void* identity) {
    auto it = objects_.find(identity);
    // Numbers above 65535 do not fit the field; such a container is written in full again and
    // takes a new number.
    if (it != objects_.end() && it->second <= 0xFFFF) {
        out_->u8(0x07);
        out_->u16(static_cast<std::uint16_t>(it->second));
        return true;
    }
    if (it == objects_.end()) {
        objects_.emplace(identity, objectCount_);
        // Keeps the value alive: once freed, its address could be reused by another container,
        // which would then be mistaken for this one.
        keep_.push_back(v);
    }
    ++objectCount_;
    return false;
}

void Amf0Writer::members(const rt::Object& o, int depth) {
    for (const auto& [k, member] : o) {
        // An empty name would end the object; a name over 64 KiB has no AMF0 form.
        if (k.empty() || k.size() > 0xFFFF) {
            Diagnostics::warning("[Amf0Writer] member name not writable, member left out");
            continue;
        }
        key(k);
        value(member, depth + 1);
    }
    out_->u16(0);
    out_->u8(0x09);
}

void Amf0Writer::value(const rt::Value& v, int depth) {
    using T = rt::Value::Type;
    // Only containers can nest further, so simple values pass at any depth. The null takes no
    // reference number, and it fills the item's place, so an enclosing array's count still holds.
    if (depth > Amf3Writer::MAX_DEPTH && (v.isArray() || v.isObject())) {
        Diagnostics::warning("[Amf0Writer] value nested too deep, written as null");
        out_->u8(0x05);
        return;
    }
    switch (v.type()) {
        case T::Undefined:
            out_->u8(0x06);
            break;
        case T::Null:
            out_->u8(0x05);
            break;
        case T::Boolean:
            out_->u8(0x01);
            out_->u8(v.toBoolean() ? 1 : 0);
            break;
        case T::Number:
            out_->u8(0x00);
            out_->f64(v.asNumber());
            break;
        case T::String:
            text(v.asString());
            break;
        case T::Date:
            out_->u8(0x0B);
            out_->f64(v.asNumber());
            out_->s16(0);
            break;
        case T::Xml:
            out_->u8(0x0F);
            out_->u32(static_cast<std::uint32_t>(v.asString().size()));
            out_->raw(v.asString());
            break;
        case T::Bytes:
            // The AMF3 value has its own tables and does not advance this writer's counter.
            writeAmf3(v);
            break;
        case T::Array: {
            if (reference(v, v.identity())) {
                break;
            }
            const auto& items = v.asArray();
            out_->u8(0x0A);
            out_->u32(static_cast<std::uint32_t>(items.size()));
            for (const auto& item : items) {
                value(item, depth + 1);
            }
            break;
        }
        case T::Object: {
            if (reference(v, v.identity())) {
                break;
            }
            const auto& o = v.asObject();
            // A class name too long for its length field is left out, and the object goes out as
            // an anonymous one.
            if (!o.className.empty() && o.className.size() <= 0xFFFF) {
                out_->u8(0x10);
                key(o.className);
            } else {
                out_->u8(0x03);
            }
            members(o, depth);
            break;
        }
    }
}

}  // namespace rt::amf
