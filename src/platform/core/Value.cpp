/*
 * Implements a script-like dynamic value and the ordered object it can hold. `type_` says what a
 * value means and `ref_` where its data sits: directly in the value, or in a separately allocated
 * part for long text, arrays, objects and bytes. Containers are shared and compared by their part,
 * and `clone` is the way to an independent copy. An object keeps its entries in insertion order
 * and adds a hash index once it is large enough. Text and number conversions meet in
 * `numberToString` and `stringToNumber`; JSON is read through parser events and written through a
 * temporary tree.
 */
#include "platform/core/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace rt {

namespace {

const Value& undefinedValue() {
    static const Value v;
    return v;
}

bool isJsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// The characters follow the part in the same block with no terminating NUL, so `size` alone tells
// where they end.
struct Value::TextPart : Part {
    std::size_t size = 0;
    const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    char* text() { return reinterpret_cast<char*>(this + 1); }
};
struct Value::ArrayPart : Part {
    Array items;
};
struct Value::ObjectPart : Part {
    // With room, the entries are built right behind the part in the same block. The object must
    // never delete that storage by itself, because it goes when the part is freed.
    explicit ObjectPart(std::size_t room)
        : object(room == 0 ? Object() : Object(reinterpret_cast<Object::Entry*>(this + 1), room)) {}
    Object object;
};
struct Value::BytesPart : Part {
    ByteArray bytes;
};

namespace {

// One block holds a part and what follows it; freed with the part.
template <class P, class... Args>
P* makePart(std::size_t trailing, Args&&... args) {
    void* block = ::operator new(sizeof(P) + trailing);
    return new (block) P(std::forward<Args>(args)...);
}

template <class P>
void freePart(P* part) {
    // The destructor must come first: an object's entries may lie in the very block that is
    // released next.
    part->~P();
    ::operator delete(static_cast<void*>(part));
}

}  // namespace

Object::Object(const Object& other) : className(other.className) {
    reserve(other.size_);
    for (const Entry& e : other) {
        new (data_ + size_) Entry(e);
        ++size_;
    }
    // The index holds positions rather than pointers, so a plain copy fits the copied entries,
    // which stand in the same order.
    index_ = other.index_;
}

Object::Object(Object&& other) noexcept : className(std::move(other.className)) {
    takeEntries(std::move(other));
}

Object& Object::operator=(const Object& other) {
    if (this != &other) {
        // The copy is complete before anything here is released, so a failed allocation leaves
        // this object as it was, and `other` may even live inside one of its own entries.
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    if (this != &other) {
        release();
        className = std::move(other.className);
        takeEntries(std::move(other));
    }
    return *this;
}

Object::~Object() {
    release();
}

void Object::release() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
    // Room inside the owner's block is not deleted; `data_` and `capacity_` stay set so that a
    // following assignment can fill it again.
    if (!inRoom_) {
        ::operator delete(static_cast<void*>(data_));
        data_ = nullptr;
        capacity_ = 0;
    }
    index_.clear();
}

// Expects this object to have no entries, which is why the move assignment calls `release` first.
// Positions stay the same whether the storage is taken whole or moved entry by entry, so the index
// can come across unchanged.
void Object::takeEntries(Object&& other) {
    index_ = std::move(other.index_);
    other.index_.clear();
    if (!other.inRoom_) {
        if (inRoom_) {
            // Our room stays unused in its block: the other's storage is taken whole.
            inRoom_ = false;
        }
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return;
    }
    // The other's entries live in its owner's block: they move one by one. Moving entries
    // throws nothing; only making room here can, and an allocation failure ends the program as
    // it would inside a noexcept move of a vector.
    if (other.size_ == 0) {
        return;
    }
    if (other.size_ > capacity_) {
        grow(other.size_);
    }
    for (std::uint32_t i = 0; i < other.size_; ++i) {
        new (data_ + i) Entry(std::move(other.data_[i]));
    }
    size_ = other.size_;
    std::destroy(other.data_, other.data_ + other.size_);
    other.size_ = 0;
}

void Object::grow(std::size_t atLeast) {
    // At least doubling keeps repeated appends cheap: capacity 0 becomes 4, then 8, then 16, while
    // a request for 100 from capacity 4 gives exactly 100. Sizes and capacities are kept in 32
    // bits, hence the limit below.
    std::size_t capacity = std::max<std::size_t>({atLeast, std::size_t{capacity_} * 2, 4});
    if (capacity > UINT32_MAX) {
        throw std::length_error("object too large");
    }
    auto* fresh = static_cast<Entry*>(::operator new(capacity * sizeof(Entry)));
    for (std::uint32_t i = 0; i < size_; ++i) {
        new (fresh + i) Entry(std::move(data_[i]));
    }
    std::destroy(data_, data_ + size_);
    // Room in the owner's block is left behind unused; from here on the object owns its storage.
    if (!inRoom_) {
        ::operator delete(static_cast<void*>(data_));
    }
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(capacity);
    inRoom_ = false;
}

// Scans the entries while there is no index. Otherwise it probes from the key's hash slot onwards,
// where 0 means free and any other number is a position plus one. The endless loop does end,
// because `indexLast` never lets the index become more than half full, so a free slot is always
// met.
std::size_t Object::find(std::string_view key) const {
    if (index_.empty()) {
        for (std::size_t i = 0; i < size_; ++i) {
            if (data_[i].first == key) {
                return i;
            }
        }
        return std::string::npos;
    }
    std::size_t mask = index_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(key)&mask;; i = (i + 1) & mask) {
        std::uint32_t slot = index_[i];
        if (slot == 0) {
            return std::string::npos;
        }
        if (data_[slot - 1].first == key) {
            return slot - 1;
        }
    }
}

void Object::buildIndex() {
    index_.clear();
    if (size_ < INDEXED_FROM) {
        return;
    }
    // A power of two lets a bit mask replace the modulo. For 100 entries the loop goes 64, 128,
    // 256, 512, leaving the index at most a quarter full; `indexLast` then rebuilds it at the
    // 257th entry, when twice the size exceeds 512.
    std::size_t slots = 64;
    while (slots < std::size_t{size_} * 4) {
        slots *= 2;
    }
    index_.assign(slots, 0);
    for (std::size_t i = 0; i < size_; ++i) {
        indexAt(i);
    }
}

// Needs a free slot and a key that is not indexed yet, since it compares no keys. The position is
// stored plus one because 0 marks a free slot.
void Object::indexAt(std::size_t position) {
    std::size_t mask = index_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(data_[position].first) & mask;
    while (index_[i] != 0) {
        i = (i + 1) & mask;
    }
    index_[i] = static_cast<std::uint32_t>(position + 1);
}

void Object::indexLast() {
    if (size_ < INDEXED_FROM) {
        return;
    }
    if (std::size_t{size_} * 2 > index_.size()) {
        buildIndex();
    } else {
        indexAt(size_ - 1);
    }
}

bool Object::has(std::string_view key) const {
    return find(key) != std::string::npos;
}

const Value& Object::get(std::string_view key) const {
    std::size_t i = find(key);
    return i == std::string::npos ? undefinedValue() : data_[i].second;
}

void Object::set(std::string key, Value value) {
    std::size_t i = find(key);
    if (i != std::string::npos) {
        data_[i].second = std::move(value);
        return;
    }
    append(std::move(key), std::move(value));
}

// Makes no search for the key, so the caller must know that it is new; a duplicate would stay
// hidden behind the first entry in every lookup.
void Object::append(std::string&& key, Value value) {
    if (size_ == capacity_) {
        grow(size_ + 1);
    }
    new (data_ + size_) Entry(std::move(key), std::move(value));
    ++size_;
    indexLast();
}

void Object::append(const std::string& key, Value value) {
    // The key is copied before any entry moves, so it may refer to a key of this same object.
    append(std::string(key), std::move(value));
}

bool Object::erase(std::string_view key) {
    std::size_t pos = find(key);
    if (pos == std::string::npos) {
        return false;
    }
    std::move(data_ + pos + 1, data_ + size_, data_ + pos);
    --size_;
    std::destroy_at(data_ + size_);
    // Entries behind the erased one have moved down by one, so their indexed positions are stale.
    // Rebuilding also drops the index when too few entries remain.
    buildIndex();
    return true;
}

void Object::reserve(std::size_t n) {
    if (n > capacity_) {
        grow(n);
    }
}

void Value::setText(std::string_view s) {
    // Short text is stored in the value itself and needs no allocation. This path overwrites
    // `ref_` without freeing anything, so the value must not hold a part when it gets here. The
    // type is left to the caller.
    if (s.size() <= SHORT_TEXT) {
        ref_ = Ref::SHORT;
        shortSize_ = static_cast<std::uint8_t>(s.size());
        // An empty view may have a null data pointer, which `memcpy` does not accept even for zero
        // bytes.
        if (!s.empty()) {
            std::memcpy(short_, s.data(), s.size());
        }
        return;
    }
    TextPart* part = makePart<TextPart>(s.size());
    part->size = s.size();
    std::memcpy(part->text(), s.data(), s.size());
    adopt(Ref::TEXT, part);
}

// Frees by `ref_` rather than `type_`, since strings and XML share one kind of part. `ref_` still
// names the freed part afterwards, so the value must be overwritten or at its end.
void Value::destroy() {
    Part* part = wide_.part;
    switch (ref_) {
        case Ref::TEXT:
            freePart(static_cast<TextPart*>(part));
            break;
        case Ref::ARRAY:
            freePart(static_cast<ArrayPart*>(part));
            break;
        case Ref::OBJECT:
            freePart(static_cast<ObjectPart*>(part));
            break;
        case Ref::BYTES:
            freePart(static_cast<BytesPart*>(part));
            break;
        case Ref::NONE:
        case Ref::SHORT:
            break;
    }
}

Value::ArrayPart* Value::arrayPart() const {
    return ref_ == Ref::ARRAY ? static_cast<ArrayPart*>(wide_.part) : nullptr;
}
Value::ObjectPart* Value::objectPart() const {
    return ref_ == Ref::OBJECT ? static_cast<ObjectPart*>(wide_.part) : nullptr;
}
Value::BytesPart* Value::bytesPart() const {
    return ref_ == Ref::BYTES ? static_cast<BytesPart*>(wide_.part) : nullptr;
}
// Null when the value holds no array. Code that has already checked `type_` uses the result
// directly, relying on a value of type Array having an array part; `obj` and `byt` work the same
// way.
Array* Value::arr() const {
    ArrayPart* p = arrayPart();
    return p ? &p->items : nullptr;
}
Object* Value::obj() const {
    ObjectPart* p = objectPart();
    return p ? &p->object : nullptr;
}
ByteArray* Value::byt() const {
    BytesPart* p = bytesPart();
    return p ? &p->bytes : nullptr;
}

const void* Value::identity() const {
    return ref_ == Ref::ARRAY || ref_ == Ref::OBJECT || ref_ == Ref::BYTES ? wide_.part : nullptr;
}

Value::Value(Array a) : type_(Type::Array) {
    ArrayPart* part = makePart<ArrayPart>(0);
    part->items = std::move(a);
    adopt(Ref::ARRAY, part);
}

Value::Value(Object o) : type_(Type::Object) {
    ObjectPart* part = makePart<ObjectPart>(0, 0);
    part->object = std::move(o);
    adopt(Ref::OBJECT, part);
}

Value Value::objectWithRoom(std::size_t entries, ClassName className) {
    // Keeps the size of the trailing room within 32 bits, so the multiplication below cannot wrap.
    // The room is a starting capacity and no limit: one entry more makes `grow` move them all into
    // storage of their own.
    if (entries > UINT32_MAX / sizeof(Object::Entry)) {
        throw std::length_error("object too large");
    }
    Value v;
    v.type_ = Type::Object;
    ObjectPart* part = makePart<ObjectPart>(entries * sizeof(Object::Entry), entries);
    part->object.className = std::move(className);
    v.adopt(Ref::OBJECT, part);
    return v;
}

Value Value::array(std::initializer_list<Value> items) {
    return Value(Array(items));
}

Value Value::object(std::initializer_list<std::pair<std::string, Value>> entries) {
    Value v = objectWithRoom(entries.size());
    Object& o = *v.obj();
    // `set` rather than `append`, because the list may repeat a key: a=1, b=2, a=3 gives a=3, b=2,
    // with the first position and the last value.
    for (const auto& [k, e] : entries) {
        o.set(k, e);
    }
    return v;
}

Value Value::date(double msSinceEpoch) {
    Value v;
    v.type_ = Type::Date;
    v.wide_.number = msSinceEpoch;
    return v;
}

Value Value::xml(std::string_view text) {
    Value v(text);
    v.type_ = Type::Xml;
    return v;
}

Value Value::bytes(ByteArray data) {
    Value v;
    v.type_ = Type::Bytes;
    BytesPart* part = makePart<BytesPart>(0);
    part->bytes = std::move(data);
    v.adopt(Ref::BYTES, part);
    return v;
}

bool Value::toBoolean() const {
    switch (type_) {
        case Type::Undefined:
        case Type::Null:
            return false;
        case Type::Boolean:
            return wide_.number != 0;
        case Type::Number:
            // NaN compares unequal to 0, so it needs its own test to count as false.
            return wide_.number != 0 && !std::isnan(wide_.number);
        case Type::String:
            return !text().empty();
        default:
            return true;
    }
}

double Value::toNumber() const {
    switch (type_) {
        case Type::Undefined:
            return std::numeric_limits<double>::quiet_NaN();
        case Type::Null:
            return 0;
        case Type::Boolean:
        case Type::Number:
        case Type::Date:
            return wide_.number;
        case Type::String:
        case Type::Xml:
            return stringToNumber(text());
        case Type::Array:
            // The runtime converts an array through its text: [] -> 0, [5] -> 5, [1,2] -> NaN.
            return stringToNumber(toString());
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

std::int32_t Value::toInt() const {
    // Reads the wrapped 32 bits as signed: 4294967295 becomes -1 and 2147483648 becomes
    // -2147483648.
    return static_cast<std::int32_t>(toUint());
}

std::uint32_t Value::toUint() const {
    double n = toNumber();
    if (!std::isfinite(n)) {
        return 0;
    }
    // Wraps modulo 2 to the 32nd: 4294967301 gives 5, and -1.5 is cut to -1 and gives 4294967295.
    // `fmod` keeps the sign of its input, hence the addition for negatives. The reduction must
    // precede the cast, which is undefined for a double outside the target's range.
    double t = std::trunc(n);
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) {
        m += 4294967296.0;
    }
    return static_cast<std::uint32_t>(m);
}

std::string Value::toString() const {
    switch (type_) {
        case Type::Undefined:
            return "undefined";
        case Type::Null:
            return "null";
        case Type::Boolean:
            return wide_.number != 0 ? "true" : "false";
        case Type::Number:
            return numberToString(wide_.number);
        case Type::String:
        case Type::Xml:
            return std::string(text());
        case Type::Array: {
            std::string out;
            for (std::size_t i = 0; i < arr()->size(); ++i) {
                if (i > 0) {
                    out += ',';
                }
                const Value& e = (*arr())[i];
                // A null or undefined element adds no text but keeps its comma, so [1, null, 2]
                // gives "1,,2". Nested arrays flatten: [1, [2, 3]] gives "1,2,3".
                if (!e.isNullish()) {
                    out += e.toString();
                }
            }
            return out;
        }
        case Type::Object:
            return "[object " +
                   (obj()->className.empty() ? std::string("Object") : obj()->className.str()) +
                   "]";
        case Type::Date:
            return numberToString(wide_.number);
        case Type::Bytes:
            return std::string(byt()->begin(), byt()->end());
    }
    return {};
}

// The view points into the value itself for short text and into its part for long text, so it must
// not outlive the value or a change to it. Values without text give an empty view.
std::string_view Value::text() const {
    if (ref_ == Ref::SHORT) {
        return {short_, shortSize_};
    }
    if (ref_ == Ref::TEXT) {
        auto* part = static_cast<const TextPart*>(wide_.part);
        return {part->text(), part->size};
    }
    return {};
}

template <class T>
T& Value::partFor(Ref kind, Type type) {
    if (ref_ != Ref::NONE) {
        // The one reference holds another kind (a text asked for its array): what is written
        // here belongs to no value and is dropped.
        thread_local T scratch;
        // Emptied at each call so that earlier writes do not show up. The next such call for the
        // same container type on this thread hands out the same object.
        scratch = T();
        return scratch;
    }
    T* out = nullptr;
    if constexpr (std::is_same_v<T, Array>) {
        ArrayPart* part = makePart<ArrayPart>(0);
        out = &part->items;
        adopt(kind, part);
    } else if constexpr (std::is_same_v<T, Object>) {
        ObjectPart* part = makePart<ObjectPart>(0, 0);
        out = &part->object;
        adopt(kind, part);
    } else {
        BytesPart* part = makePart<BytesPart>(0);
        out = &part->bytes;
        adopt(kind, part);
    }
    if (isNullish()) {
        type_ = type;
    }
    return *out;
}

std::string_view Value::asString() const {
    return text();
}

const Array& Value::asArray() const {
    static const Array empty;
    const Array* a = arr();
    return a ? *a : empty;
}

// Unlike the const overload, this one can write: an undefined or null value becomes an empty
// array, so even a mere read through a non-const value may change its type.
Array& Value::asArray() {
    if (Array* a = arr()) {
        return *a;
    }
    return partFor<Array>(Ref::ARRAY, Type::Array);
}

const Object& Value::asObject() const {
    static const Object empty;
    const Object* o = obj();
    return o ? *o : empty;
}

Object& Value::asObject() {
    if (Object* o = obj()) {
        return *o;
    }
    return partFor<Object>(Ref::OBJECT, Type::Object);
}

const ByteArray& Value::asBytes() const {
    static const ByteArray empty;
    const ByteArray* b = byt();
    return b ? *b : empty;
}

ByteArray& Value::asBytes() {
    if (ByteArray* b = byt()) {
        return *b;
    }
    return partFor<ByteArray>(Ref::BYTES, Type::Bytes);
}

// A missing key and a value that is no object both give the shared undefined value, so lookups can
// be chained without checks. A reference to a found entry holds only until the object grows,
// erases or is released.
const Value& Value::operator[](std::string_view key) const {
    if (type_ != Type::Object) {
        return undefinedValue();
    }
    return obj()->get(key);
}

const Value& Value::operator[](std::size_t index) const {
    if (type_ != Type::Array || index >= arr()->size()) {
        return undefinedValue();
    }
    return (*arr())[index];
}

bool Value::has(std::string_view key) const {
    return type_ == Type::Object && obj()->has(key);
}

Value& Value::set(std::string key, Value value) {
    // Anything but an object is discarded and replaced by an empty one; an existing object is
    // changed in place, which every value sharing it sees.
    if (type_ != Type::Object) {
        *this = Value(Object{});
    }
    obj()->set(std::move(key), std::move(value));
    return *this;
}

Value& Value::push(Value value) {
    if (type_ != Type::Array) {
        *this = Value(Array{});
    }
    arr()->push_back(std::move(value));
    return *this;
}

std::size_t Value::size() const {
    switch (type_) {
        case Type::Array:
            return arr()->size();
        case Type::Object:
            return obj()->size();
        case Type::String:
        case Type::Xml:
            // Counts bytes rather than characters, so an accented letter that takes two bytes in
            // UTF-8 counts as 2.
            return text().size();
        case Type::Bytes:
            return byt()->size();
        default:
            return 0;
    }
}

// Types must match first, so a string never equals XML with the same text. NaN differs from
// itself, and two arrays built separately from the same items differ because their parts do.
bool Value::strictEquals(const Value& other) const {
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
        case Type::Undefined:
        case Type::Null:
            return true;
        case Type::Boolean:
        case Type::Number:
        case Type::Date:
            return wide_.number == other.wide_.number;
        case Type::String:
        case Type::Xml:
            return text() == other.text();
        case Type::Array:
        case Type::Object:
        case Type::Bytes:
            return wide_.part == other.wide_.part;
    }
    return false;
}

// Copies containers at every depth, so changes to the copy never reach the original. An array that
// occurs twice in the source becomes two separate arrays.
Value Value::clone() const {
    switch (type_) {
        case Type::Array: {
            Array copy;
            copy.reserve(arr()->size());
            for (const auto& e : *arr()) {
                copy.push_back(e.clone());
            }
            return Value(std::move(copy));
        }
        case Type::Object: {
            const Object& from = *obj();
            // Room for exactly the source's entries lets the appends below run without growing.
            Value copy = objectWithRoom(from.size(), from.className);
            Object& to = *copy.obj();
            // The keys are distinct already.
            for (const auto& [k, v] : from) {
                to.append(k, v.clone());
            }
            return copy;
        }
        case Type::Bytes:
            return bytes(*byt());
        default:
            return *this;
    }
}

namespace {

nlohmann::ordered_json toJsonValue(const Value& v, int depth) {
    // The root is at depth 0; anything beyond level 256 is written as null, which bounds the
    // recursion even for a structure that contains itself.
    if (depth > 256) {
        return nullptr;
    }
    switch (v.type()) {
        case Value::Type::Undefined:
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Boolean:
            return v.toBoolean();
        case Value::Type::Number: {
            double n = v.asNumber();
            if (!std::isfinite(n)) {
                return nullptr;
            }
            // Whole numbers below 2 to the 53rd go out as integers, so 5 is written as 5 and not
            // 5.0. The bound also keeps the cast within the 64-bit range.
            if (std::trunc(n) == n && std::fabs(n) < 9007199254740992.0) {
                return static_cast<std::int64_t>(n);
            }
            return n;
        }
        case Value::Type::Date:
            return v.asNumber();
        case Value::Type::String:
        case Value::Type::Xml:
            return std::string(v.asString());
        case Value::Type::Array: {
            auto a = nlohmann::ordered_json::array();
            for (const auto& e : v.asArray()) {
                // An undefined element becomes null here, since leaving it out would shift the
                // positions of those after it.
                a.push_back(toJsonValue(e, depth + 1));
            }
            return a;
        }
        case Value::Type::Object: {
            auto o = nlohmann::ordered_json::object();
            for (const auto& [k, e] : v.asObject()) {
                // The runtime's JSON writer leaves out undefined members.
                if (!e.isUndefined()) {
                    o[k] = toJsonValue(e, depth + 1);
                }
            }
            return o;
        }
        case Value::Type::Bytes:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

namespace {

// Builds values straight from the reader's events, counting them as they come: one pass, no
// document in between, and the read stops at the first event past a limit.
class JsonBuilder : public nlohmann::json_sax<nlohmann::ordered_json> {
  public:
    // Set by the first value added. A container is stored here when it opens and filled through
    // the shared one on the stack, so the root is complete only once the parse has succeeded.
    Value root;

    bool null() override { return add(Value(nullptr)); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t n) override { return add(Value(static_cast<double>(n))); }
    bool number_unsigned(number_unsigned_t n) override {
        return add(Value(static_cast<double>(n)));
    }
    bool number_float(number_float_t n, const string_t&) override { return add(Value(n)); }
    bool string(string_t& s) override { return add(Value(std::move(s))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Value(Object{})); }
    bool key(string_t& k) override {
        // Kept until the member's value begins and used up then, so one field serves nested
        // objects too. Keys count towards the element limit: an object with one numeric member
        // costs 3, for the object, the key and the number.
        key_ = std::move(k);
        return count();
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value(Array{})); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool count() { return ++elements_ <= Value::MAX_JSON_ELEMENTS; }
    bool add(Value v) {
        if (!count()) {
            return false;
        }
        if (stack_.empty()) {
            root = std::move(v);
        } else if (stack_.back().isArray()) {
            stack_.back().asArray().push_back(std::move(v));
        } else {
            stack_.back().asObject().set(std::move(key_), std::move(v));
        }
        return true;
    }
    // Arrays and objects are shared: the one on the stack is the one its parent holds.
    bool open(Value container) {
        // The depth is tested before the container joins its parent; returning false makes the
        // reader stop and the whole parse fail.
        if (static_cast<int>(stack_.size()) >= Value::MAX_JSON_DEPTH || !add(container)) {
            return false;
        }
        stack_.push_back(std::move(container));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    std::vector<Value> stack_;
    std::string key_;
    std::size_t elements_ = 0;
};

}  // namespace

std::optional<Value> Value::parseJson(std::string_view text) {
    // The reader stops at a NUL byte as if the text ended there, so text holding one is refused
    // rather than read in part.
    if (text.size() > MAX_JSON_BYTES || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Depth and element caps keep hostile input from exhausting the stack or the memory.
    JsonBuilder builder;
    // The reader also refuses anything but white space after the first complete value.
    if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder)) {
        return std::nullopt;
    }
    return std::move(builder.root);
}

std::string Value::toJson() const {
    // Text from outside may hold invalid UTF-8: it is replaced (U+FFFD) rather than thrown on.
    return toJsonValue(*this, 0).dump(-1, ' ', false,
                                      nlohmann::ordered_json::error_handler_t::replace);
}

std::string Value::numberToString(double n) {
    if (std::isnan(n)) {
        return "NaN";
    }
    if (std::isinf(n)) {
        return n > 0 ? "Infinity" : "-Infinity";
    }
    // This catches negative zero as well, which therefore prints without a sign.
    if (n == 0) {
        return "0";
    }
    std::string sign;
    if (n < 0) {
        sign = "-";
        n = -n;
    }
    char buf[64];
    // Gives the shortest digits that read back as the same double. 1234.5 comes out as 1.2345e+03,
    // which yields the digits 12345, `exp10` 3 and `pointPos` 4, so the point belongs after the
    // fourth digit.
    auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    auto ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (sci[i] != '.') {
            digits += sci[i];
        }
    }
    int exp10 = std::stoi(sci.substr(ePos + 1));
    int k = static_cast<int>(digits.size());
    int pointPos = exp10 + 1;  // position of the decimal point after the first digit group
    std::string out;
    // No digit falls behind the point: 1200 has digits 12 and `pointPos` 4, so two zeros are
    // added. 1e21 has `pointPos` 22 and takes the exponent form instead.
    if (k <= pointPos && pointPos <= 21) {
        out = digits + std::string(static_cast<std::size_t>(pointPos - k), '0');
    } else if (0 < pointPos && pointPos <= 21) {
        out = digits.substr(0, static_cast<std::size_t>(pointPos)) + "." +
              digits.substr(static_cast<std::size_t>(pointPos));
    } else if (-6 < pointPos && pointPos <= 0) {
        // Small fractions get leading zeros: 0.00012 has digits 12 and `pointPos` -3, giving three
        // zeros after the point. 0.000001 is the last power of ten written this way; 1e-7 has
        // `pointPos` -6.
        out = "0." + std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
    } else {
        // Back to the exponent of the first digit, written without padding: 1.5e-7 has `pointPos`
        // -6, so `e` is -7.
        int e = pointPos - 1;
        std::string expText = (e < 0 ? "-" : "+") + std::to_string(e < 0 ? -e : e);
        out = digits.substr(0, 1);
        if (k > 1) {
            out += "." + digits.substr(1);
        }
        out += "e" + expText;
    }
    return sign + out;
}

double Value::stringToNumber(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isJsSpace(s[b])) {
        ++b;
    }
    while (e > b && isJsSpace(s[e - 1])) {
        --e;
    }
    s = s.substr(b, e - b);
    // Empty or blank text reads as 0 rather than NaN.
    if (s.empty()) {
        return 0;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bool negative = false;
    std::string_view body = s;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity") {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    // 0x1F gives 1 * 16 + 15 = 31. A bare 0x is too short for this branch and ends as NaN at the
    // character check below. Summing in a double lets long numbers round instead of wrapping.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        double v = 0;
        for (char c : body.substr(2)) {
            int d;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            } else {
                return nan;
            }
            v = v * 16 + d;
        }
        return negative ? -v : v;
    }
    // `from_chars` would also accept words such as inf and nan, so other characters are turned
    // away first.
    for (char c : body) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
            return nan;
        }
    }
    if (body.empty() || body == ".") {
        return nan;
    }
    double v = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as the runtime does.
        bool tiny = body.find_first_of("123456789") == std::string_view::npos ||
                    body.find("e-") != std::string_view::npos ||
                    body.find("E-") != std::string_view::npos;
        // `from_chars` leaves `v` untouched when out of range, so the text decides: 1e999 gives
        // infinity and 1e-999 gives 0. The sign is applied afterwards.
        v = tiny ? 0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        // Text left over after a valid start is refused, such as the second point in 1.2.3.
        return nan;
    }
    return negative ? -v : v;
}

}  // namespace rt
