/*
 * Decodes AMF3 by recursive descent: value reads a marker and hands over to the reader of that
 * kind. Most kinds begin with a 29-bit header whose lowest bit tells an inline value from a
 * reference into a table. There are three tables, for strings, for complex values and for class
 * traits, and each must grow exactly as the sender's did, or later references hit the wrong entry.
 * Lengths are checked against the bytes left before room is made, and a budget bounds what
 * references can multiply.
 */
#include "platform/amf/Amf3Reader.h"

#include "platform/amf/ReadGuard.h"

#include <algorithm>
#include <new>

#include "platform/amf/AmfError.h"

namespace rt::amf {

namespace {

// The runtime names an index key by its decimal text.
std::string indexKey(std::size_t i) {
    return std::to_string(i);
}

// Room made ahead for the items a header claims. The claim is already bounded by the bytes
// left, but nested containers could each claim them all; past this, room grows as items come.
std::size_t roomFor(std::size_t claimed) {
    constexpr std::size_t MAX_ROOM = 1024;
    return std::min(claimed, MAX_ROOM);
}

}  // namespace

Amf3Reader::Amf3Reader(const std::uint8_t* data, std::size_t size, DecodeLimits limits)
    : own_(data, size), in_(&own_), left_(limits) {
    // Room for the tables as typical replies fill them (a string every 32 bytes, an object every
    // 64), so they rarely move while values are read; bounded whatever the input claims.
    constexpr std::size_t MAX_RESERVED = 4096;
    strings_.reserve(std::min(size / 32, MAX_RESERVED));
    objects_.reserve(std::min(size / 64, MAX_RESERVED));
}

// Reads at the other reader's cursor, so both go on from wherever the last read stopped; `own_`
// stays empty here.
Amf3Reader::Amf3Reader(ByteReader& in, DecodeLimits limits)
    : own_(nullptr, 0), in_(&in), left_(limits) {}

Result<rt::Value> Amf3Reader::decode(const std::uint8_t* data, std::size_t size,
                                     DecodeLimits limits) {
    Amf3Reader reader(data, size, limits);
    return readWhole(reader);
}

// Every top-level value starts at depth 0, while the tables and the budget carry on from the
// previous read.
Result<rt::Value> Amf3Reader::read() {
    return guardedRead(error_, [this] { return value(0); });
}

void Amf3Reader::resetReferences() {
    strings_.clear();
    objects_.clear();
    traits_.clear();
}

// Strips the inline bit and checks that `n` items of at least `unitSize` bytes can still follow.
// Dividing the remaining bytes avoids an overflowing product: with 20 bytes left and units of 8,
// at most 2 items pass.
std::uint32_t Amf3Reader::length(std::uint32_t header, std::size_t unitSize) {
    std::uint32_t n = header >> 1;
    // Checked before anything is allocated for the items.
    if (unitSize != 0 && n > in_->remaining() / unitSize) {
        throw AmfError("length " + std::to_string(n) + " beyond the input at byte " +
                       std::to_string(in_->position()));
    }
    return n;
}

// A header of 11 is odd and announces 5 inline bytes; a header of 4 is even and refers to string
// 2.
std::string Amf3Reader::utf8vr() {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        std::uint32_t i = h >> 1;
        if (i >= strings_.size()) {
            throw AmfError("string reference " + std::to_string(i) + " out of range");
        }
        std::string_view s = strings_[i].asString();
        left_.charge(0, s.size());
        return std::string(s);
    }
    std::uint32_t n = length(h, 1);
    // The empty string never enters the table; storing it would shift the index of every later
    // string.
    if (n == 0) {
        return {};
    }
    left_.charge(0, n);
    std::string_view s = in_->bytes(n);
    strings_.emplace_back(s);
    return std::string(s);
}

// Works on the same table as utf8vr, so both must add strings by the same rules; this one returns
// a value instead of plain text.
rt::Value Amf3Reader::stringValue() {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        std::uint32_t i = h >> 1;
        if (i >= strings_.size()) {
            throw AmfError("string reference " + std::to_string(i) + " out of range");
        }
        left_.charge(0, strings_[i].asString().size());
        return strings_[i];
    }
    std::uint32_t n = length(h, 1);
    if (n == 0) {
        return rt::Value(std::string_view());
    }
    left_.charge(0, n);
    rt::Value s(in_->bytes(n));
    strings_.push_back(s);
    return s;
}

rt::Value Amf3Reader::reference(std::uint32_t header) {
    std::uint32_t i = header >> 1;
    if (i >= objects_.size()) {
        throw AmfError("object reference " + std::to_string(i) + " out of range");
    }
    // An open entry is an enclosing container whose contents are still being read.
    if (objects_[i].open) {
        throw AmfError("cyclic object reference " + std::to_string(i));
    }
    // The repeated value is charged in full, so that references to containers full of references
    // cannot grow without bound.
    left_.charge(objects_[i].elements, objects_[i].bytes);
    return objects_[i].value;
}

std::size_t Amf3Reader::reserve(const rt::Value& placeholder) {
    // The budget left now; close() turns it into what reading the object took.
    objects_.push_back({placeholder, true, left_.maxElements, left_.maxBytes});
    return objects_.size() - 1;
}

// Takes the difference of the budgets: 500 bytes left at reserve and 420 now make a cost of 80.
// Everything read in between counts, nested containers included.
const rt::Value& Amf3Reader::close(std::size_t slot) {
    Entry& e = objects_[slot];
    e.open = false;
    e.elements -= left_.maxElements;
    e.bytes -= left_.maxBytes;
    return e.value;
}

// For values without nested ones: nothing can refer to them while they are read, so they enter the
// table already closed, with their cost known.
rt::Value Amf3Reader::remember(rt::Value v, std::size_t bytes) {
    objects_.push_back({v, false, 1, bytes});
    return v;
}

rt::Value Amf3Reader::value(int depth) {
    if (depth > left_.maxDepth) {
        throw AmfError("values nested deeper than " + std::to_string(left_.maxDepth));
    }
    // Even a one-byte null costs an element, so the total number of values is bounded whatever
    // their kind.
    left_.charge(1, 0);
    std::size_t at = in_->position();
    std::uint8_t marker = in_->u8();
    switch (marker) {
        case 0x00:
            return rt::Value();
        case 0x01:
            return rt::Value(nullptr);
        case 0x02:
            return rt::Value(false);
        case 0x03:
            return rt::Value(true);
        case 0x04: {
            std::uint32_t u = in_->u29();
            // Bit 28 is the sign of the 29-bit integer.
            auto n = static_cast<std::int32_t>(u);
            // 0x1FFFFFFF has bit 28 set and becomes 536870911 - 536870912 = -1; 0x0FFFFFFF stays
            // positive.
            if (u & 0x10000000) {
                n -= 0x20000000;
            }
            return rt::Value(n);
        }
        case 0x05:
            return rt::Value(in_->f64());
        case 0x06:
            return stringValue();
        case 0x07:
        case 0x0B:
            return text(true);
        case 0x08:
            return date();
        case 0x09:
            return array(depth);
        case 0x0A:
            return object(depth);
        case 0x0C:
            return byteArray();
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
            return vector(marker, depth);
        case 0x11:
            return dictionary(depth);
        default:
            throw AmfError("unknown AMF3 marker " + std::to_string(marker) + " at byte " +
                           std::to_string(at));
    }
}

rt::Value Amf3Reader::text(bool xml) {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    std::uint32_t n = length(h, 1);
    left_.charge(0, n);
    std::string_view s = in_->bytes(n);
    // Unlike plain strings, this text goes into the object table, and it takes an entry even when
    // empty.
    return remember(xml ? rt::Value::xml(s) : rt::Value(s), n);
}

rt::Value Amf3Reader::date() {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    // Only the lowest bit of the header matters for a date; the time follows as a double.
    return remember(rt::Value::date(in_->f64()), 0);
}

rt::Value Amf3Reader::byteArray() {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    std::uint32_t n = length(h, 1);
    // Charged before the bytes are copied out of the input.
    left_.charge(0, n);
    auto view = in_->bytes(n);
    return remember(rt::Value::bytes(rt::ByteArray(view.begin(), view.end())), n);
}

rt::Value Amf3Reader::array(int depth) {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    // Each dense item takes at least its marker byte, hence a unit of 1.
    std::uint32_t dense = length(h, 1);
    // The named part comes first in the data, ended by an empty name, so an empty first name means
    // a plain list.
    std::string key = utf8vr();
    if (key.empty()) {
        if (dense > left_.maxElements) {
            throw AmfError("too many elements");
        }
        rt::Value list(rt::Array{});
        rt::Array& items = list.asArray();
        items.reserve(roomFor(dense));
        // The slot is taken before the items are read, since the outer array is numbered before
        // anything inside it. The table entry and `list` stand for the same array, so close
        // returns it filled.
        std::size_t slot = reserve(list);
        for (std::uint32_t i = 0; i < dense; ++i) {
            items.push_back(value(depth + 1));
        }
        return close(slot);
    }
    // Named members make the array an object, as the runtime shows such an array.
    rt::Value object(rt::Object{});
    rt::Object& members = object.asObject();
    std::size_t slot = reserve(object);
    while (!key.empty()) {
        rt::Value member = value(depth + 1);
        members.set(std::move(key), std::move(member));
        key = utf8vr();
    }
    // The dense items follow under their indexes: an array with the name "a" and two dense items
    // becomes an object with the members "a", "0" and "1".
    for (std::uint32_t i = 0; i < dense; ++i) {
        members.set(indexKey(i), value(depth + 1));
    }
    return close(slot);
}

// Returns the index of the class description, read inline or referred to. A header of 5 ends in
// the bits 01 and refers to entry 1. A header of 11 is inline, with the dynamic bit set and no
// sealed names, and 19 is inline with one sealed name and no dynamic part.
std::size_t Amf3Reader::traits(std::uint32_t header) {
    if ((header & 3) == 1) {
        std::uint32_t i = header >> 2;
        if (i >= traits_.size()) {
            throw AmfError("traits reference " + std::to_string(i) + " out of range");
        }
        return i;
    }
    Traits t;
    if ((header & 7) == 7) {
        t.externalizable = true;
        t.className = utf8vr();
    } else {
        t.dynamic = (header & 8) != 0;
        std::uint32_t count = header >> 4;
        // Each name takes at least one byte, so this bounds the reserve below.
        if (count > in_->remaining()) {
            throw AmfError("sealed member count " + std::to_string(count) + " beyond the input");
        }
        t.className = utf8vr();
        t.sealed.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            t.sealed.push_back(utf8vr());
        }
        // Checked pairwise for the usual few names; many go the searching way.
        t.distinct = t.sealed.size() <= 32;
        for (std::size_t i = 0; i < t.sealed.size() && t.distinct; ++i) {
            for (std::size_t j = 0; j < i && t.distinct; ++j) {
                t.distinct = t.sealed[i] != t.sealed[j];
            }
        }
    }
    // Added only after its names are read, so that a failure midway leaves no half-filled entry.
    traits_.push_back(std::move(t));
    return traits_.size() - 1;
}

rt::Value Amf3Reader::object(int depth) {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    // By index: reading the members may add traits and move the table.
    std::size_t ti = traits(h);
    if (traits_[ti].externalizable) {
        const std::string& name = traits_[ti].className;
        // For these two classes the body is read as a single value, which then stands in for the
        // wrapper.
        if (name != "flex.messaging.io.ArrayCollection" &&
            name != "flex.messaging.io.ObjectProxy") {
            throw AmfError("externalizable class \"" + name + "\" is not supported");
        }
        // The wrapper takes a number of its own ahead of the value inside it: if it is entry 3, a
        // wrapped array becomes entry 4. Without this slot later references would be off by one.
        std::size_t slot = reserve(rt::Value(nullptr));
        rt::Value wrapped = value(depth + 1);
        objects_[slot].value = wrapped;
        return close(slot);
    }
    const Traits& t = traits_[ti];
    // The names are charged for each object, even when the traits came by reference, as a
    // reference takes few bytes of input however long the names are.
    left_.charge(0, t.className.size());
    // The sealed members fill the object's own block; dynamic ones may move it out.
    rt::Value object = rt::Value::objectWithRoom(roomFor(t.sealed.size()), t.className);
    rt::Object& members = object.asObject();
    std::size_t slot = reserve(object);
    for (const std::string& name : t.sealed) {
        left_.charge(0, name.size());
        rt::Value member = value(depth + 1);
        // Names known to differ need no search for an earlier member of the same name.
        if (t.distinct) {
            members.append(name, std::move(member));
        } else {
            members.set(name, std::move(member));
        }
    }
    // Dynamic members follow the sealed ones as name and value pairs up to an empty name. They go
    // through set because a name may repeat a sealed one.
    if (t.dynamic) {
        for (std::string key = utf8vr(); !key.empty(); key = utf8vr()) {
            rt::Value member = value(depth + 1);
            members.set(std::move(key), std::move(member));
        }
    }
    return close(slot);
}

rt::Value Amf3Reader::vector(std::uint8_t marker, int depth) {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    // The least input one item takes: 8 bytes for a double, 4 for an integer, and 1 for an object
    // item, which has at least a marker.
    std::size_t unit = marker == 0x0F ? 8 : marker == 0x10 ? 1 : 4;
    std::uint32_t count = length(h, unit);
    in_->u8();  // fixed-length flag: nothing to keep
    if (marker == 0x10) {
        // Read although unused, because it moves the cursor and may add an entry to the string
        // table.
        utf8vr();  // item type name: the runtime's arrays are untyped
    }
    if (count > left_.maxElements) {
        throw AmfError("too many elements");
    }
    // Number items are read directly, without value, so they are charged here at once; object
    // items are charged one by one as value reads them.
    if (marker != 0x10) {
        left_.charge(count, 0);
    }
    rt::Value list(rt::Array{});
    rt::Array& items = list.asArray();
    items.reserve(roomFor(count));
    std::size_t slot = reserve(list);
    for (std::uint32_t i = 0; i < count; ++i) {
        switch (marker) {
            case 0x0D:
                // The same four bytes are taken as signed here, so 0xFFFFFFFF becomes -1, while
                // the unsigned kind keeps 4294967295.
                items.emplace_back(static_cast<std::int32_t>(in_->u32()));
                break;
            case 0x0E:
                items.emplace_back(in_->u32());
                break;
            case 0x0F:
                items.emplace_back(in_->f64());
                break;
            default:
                items.push_back(value(depth + 1));
                break;
        }
    }
    return close(slot);
}

rt::Value Amf3Reader::dictionary(int depth) {
    std::uint32_t h = in_->u29();
    if ((h & 1) == 0) {
        return reference(h);
    }
    // Each entry holds a key and a value of at least one byte each, hence a unit of 2.
    std::uint32_t count = length(h, 2);
    in_->u8();  // weak keys: nothing to keep
    rt::Value object(rt::Object{});
    rt::Object& members = object.asObject();
    std::size_t slot = reserve(object);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The key is a full value that may itself take table entries, so it must be read
        // completely and before its member.
        rt::Value k = value(depth + 1);
        // Only simple keys have a text of their own; converting a whole structure could be
        // arbitrarily costly.
        std::string key = k.isArray() || k.isObject() || k.isBytes()
                              ? std::string("[object Object]")
                              : k.toString();
        // The text made from the key is charged on its own, since it can be longer than the input
        // it came from.
        left_.charge(0, key.size());
        rt::Value member = value(depth + 1);
        members.set(std::move(key), std::move(member));
    }
    return close(slot);
}

}  // namespace rt::amf
