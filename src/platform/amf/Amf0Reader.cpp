/*
 * Decodes AMF0 by recursive descent: value reads a marker and dispatches on it, and containers
 * call back into it for their contents. Objects and arrays take a numbered slot before their
 * contents are read, because references in the data count containers in order of appearance. One
 * budget of elements and bytes shrinks over all reads, and the embedded AMF3 reader shares both
 * this budget and the byte cursor. Errors are thrown from deep in the recursion, and read is the
 * guarded entry point.
 */
#include "platform/amf/Amf0Reader.h"

#include "platform/amf/ReadGuard.h"

#include <new>

#include "platform/amf/AmfError.h"

namespace rt::amf {

// The AMF3 reader keeps a reference to `in_`, so `in_` must stay declared before `amf3_`.
Amf0Reader::Amf0Reader(const std::uint8_t* data, std::size_t size, DecodeLimits limits)
    : in_(data, size), left_(limits), amf3_(in_, limits) {}

Result<rt::Value> Amf0Reader::decode(const std::uint8_t* data, std::size_t size,
                                     DecodeLimits limits) {
    Amf0Reader reader(data, size, limits);
    return readWhole(reader);
}

Result<rt::Value> Amf0Reader::read() {
    return guardedRead(error_, [this] { return value(0); });
}

// Clears the tables only; the spent budget and a recorded error stay.
void Amf0Reader::resetReferences() {
    objects_.clear();
    amf3_.resetReferences();
}

// Charged before the copy is made, so the budget is consulted before memory is taken.
std::string Amf0Reader::utf8(std::size_t length) {
    auto view = in_.bytes(length);
    left_.charge(0, length);
    return std::string(view);
}

// Stores the budget left at this moment, which close turns into a cost. The result is an index,
// since nested containers may make the table grow and move its entries.
std::size_t Amf0Reader::reserve(const rt::Value& placeholder) {
    objects_.push_back({placeholder, true, left_.maxElements, left_.maxBytes});
    return objects_.size() - 1;
}

// With 100 elements left at reserve and 93 now, the container's contents cost 7.
const rt::Value& Amf0Reader::close(std::size_t slot) {
    Entry& e = objects_[slot];
    e.open = false;
    e.elements -= left_.maxElements;
    e.bytes -= left_.maxBytes;
    return e.value;
}

void Amf0Reader::members(rt::Object& o, int depth) {
    for (;;) {
        std::string k = utf8(in_.u16());
        // An empty name is no member: it announces the end marker, which must follow at once.
        if (k.empty()) {
            std::uint8_t end = in_.u8();
            if (end != 0x09) {
                throw AmfError("object end expected at byte " + std::to_string(in_.position() - 1));
            }
            return;
        }
        rt::Value member = value(depth + 1);
        o.set(std::move(k), std::move(member));
    }
}

rt::Value Amf0Reader::value(int depth) {
    // The outermost value has depth 0, so a maximum of 4 allows five levels.
    if (depth > left_.maxDepth) {
        throw AmfError("values nested deeper than " + std::to_string(left_.maxDepth));
    }
    left_.charge(1, 0);
    std::size_t at = in_.position();
    std::uint8_t marker = in_.u8();
    switch (marker) {
        case 0x00:
            return rt::Value(in_.f64());
        case 0x01:
            return rt::Value(in_.u8() != 0);
        case 0x02:
            return rt::Value(utf8(in_.u16()));
        case 0x03:
        case 0x10: {
            rt::Value o(rt::Object{});
            if (marker == 0x10) {
                o.asObject().className = utf8(in_.u16());
            }
            std::size_t slot = reserve(o);
            members(o.asObject(), depth);
            return close(slot);
        }
        case 0x05:
            return rt::Value(nullptr);
        case 0x06:
        case 0x0D:
            return rt::Value();
        case 0x07: {
            std::uint16_t i = in_.u16();
            if (i >= objects_.size()) {
                throw AmfError("reference " + std::to_string(i) + " out of range");
            }
            // An open entry is still being filled, so a reference to it comes from inside itself.
            if (objects_[i].open) {
                throw AmfError("cyclic reference " + std::to_string(i));
            }
            // A reference costs as much as what it repeats. Otherwise a few bytes could stand for
            // a huge structure by referring to containers that themselves hold references.
            left_.charge(objects_[i].elements, objects_[i].bytes);
            return objects_[i].value;
        }
        case 0x08: {
            in_.u32();  // the count is only a hint
            rt::Value o(rt::Object{});
            std::size_t slot = reserve(o);
            members(o.asObject(), depth);
            return close(slot);
        }
        case 0x0A: {
            std::uint32_t count = in_.u32();
            // Each item takes at least its marker byte, so a larger count cannot be met; this is
            // checked before room is reserved.
            if (count > in_.remaining() || count > left_.maxElements) {
                throw AmfError("strict array of " + std::to_string(count) +
                               " items beyond the input");
            }
            // The table entry and `list` stand for the same array, so items added after reserve
            // show in the value that close returns.
            rt::Value list(rt::Array{});
            rt::Array& items = list.asArray();
            items.reserve(count);
            std::size_t slot = reserve(list);
            for (std::uint32_t i = 0; i < count; ++i) {
                items.push_back(value(depth + 1));
            }
            return close(slot);
        }
        case 0x0B: {
            double ms = in_.f64();
            in_.s16();  // time zone: reserved
            return rt::Value::date(ms);
        }
        case 0x0C:
            return rt::Value(utf8(in_.u32()));
        case 0x0F:
            return rt::Value::xml(utf8(in_.u32()));
        case 0x11: {
            // The AMF3 reader counts from this reader's budget and depth.
            amf3_.left_ = left_;
            // The AMF3 reader starts again at depth 0, so it gets only the levels left: a maximum
            // of 10 at depth 3 leaves 7.
            amf3_.left_.maxDepth = left_.maxDepth - depth;
            rt::Value v = amf3_.value(0);
            int maxDepth = left_.maxDepth;
            // Takes over what the AMF3 value has spent, but not its reduced depth limit, which
            // would tighten with each switch.
            left_ = amf3_.left_;
            left_.maxDepth = maxDepth;
            return v;
        }
        default:
            throw AmfError("unsupported AMF0 marker " + std::to_string(marker) + " at byte " +
                           std::to_string(at));
    }
}

}  // namespace rt::amf
