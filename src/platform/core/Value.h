#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ClassName.h"

namespace rt {

class Value;
using Array = std::vector<Value>;
using ByteArray = std::vector<std::uint8_t>;

// A dynamic object: keys in insertion order, an optional class name for typed (AMF) objects.
// Small objects are searched in order; larger ones keep an index by key. An object a value
// made with room keeps its first entries in the value's own block.
class Object {
  public:
    using Entry = std::pair<std::string, Value>;

    Object() = default;
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    bool has(std::string_view key) const;
    // The value of a key, undefined when it is missing.
    const Value& get(std::string_view key) const;
    void set(std::string key, Value value);
    bool erase(std::string_view key);
    // Room for n entries (what a decoder knows ahead).
    void reserve(std::size_t n);
    // Appends a key the caller knows is not there yet (a decoder that checked its names).
    void append(std::string&& key, Value value);
    void append(const std::string& key, Value value);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Defined below Value: their bodies need it complete.
    std::span<const Entry> entries() const;
    const Entry* begin() const;
    const Entry* end() const;

    ClassName className;  // "" for an anonymous object

  private:
    friend class Value;
    // Past this many entries a search goes through the index.
    static constexpr std::size_t INDEXED_FROM = 16;
    // An object whose first `capacity` entries live in room its owner provides.
    Object(Entry* room, std::size_t capacity)
        : data_(room), capacity_(static_cast<std::uint32_t>(capacity)), inRoom_(true) {}
    // The position of a key, or npos.
    std::size_t find(std::string_view key) const;
    void buildIndex();
    void indexAt(std::size_t position);
    void indexLast();
    void grow(std::size_t atLeast);
    // Drops every entry and lets go of the storage (the owner's room is kept).
    void release();
    void takeEntries(Object&& other);

    Entry* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    bool inRoom_ = false;  // data_ is the owner's room, not freed here
    // Open addressing over the entries' own keys (position + 1, 0 for a free slot), at most half
    // full; empty below INDEXED_FROM entries. A key is kept once, in its entry.
    std::vector<std::uint32_t> index_;
};

// A value of the runtime's untyped world, with its conversions in one place.
// Arrays, objects and byte arrays are shared by reference, as in the runtime: copying a Value
// copies the reference; `clone` makes a deep copy. Texts never change once made, so their copies
// share one block too, and short ones are kept in the value itself.
class Value {
  public:
    enum class Type : std::uint8_t {
        Undefined,
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object,
        Date,
        Xml,
        Bytes
    };

    Value() noexcept {}  // undefined
    Value(std::nullptr_t) : type_(Type::Null) {}
    Value(bool b) : type_(Type::Boolean) { wide_.number = b ? 1 : 0; }
    Value(int n) : type_(Type::Number) { wide_.number = n; }
    Value(unsigned n) : type_(Type::Number) { wide_.number = n; }
    Value(long n) : type_(Type::Number) { wide_.number = static_cast<double>(n); }
    Value(long long n) : type_(Type::Number) { wide_.number = static_cast<double>(n); }
    Value(unsigned long n) : type_(Type::Number) { wide_.number = static_cast<double>(n); }
    Value(unsigned long long n) : type_(Type::Number) { wide_.number = static_cast<double>(n); }
    Value(double n) : type_(Type::Number) { wide_.number = n; }
    Value(const char* s) : Value(std::string_view(s)) {}
    Value(const std::string& s) : Value(std::string_view(s)) {}
    Value(std::string_view s) : type_(Type::String) { setText(s); }
    Value(Array a);
    Value(Object o);

    Value(const Value& other) noexcept { copyFrom(other); }
    Value(Value&& other) noexcept { stealFrom(other); }
    Value& operator=(const Value& other) noexcept {
        if (this != &other) {
            Value copy(other);
            drop();
            stealFrom(copy);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            drop();
            stealFrom(other);
        }
        return *this;
    }
    ~Value() { drop(); }

    static Value undefined() { return Value(); }
    static Value null() { return Value(nullptr); }
    static Value array(std::initializer_list<Value> items = {});
    // An object from key/value pairs: Value::object({{"a", 1}, {"b", "x"}}).
    static Value object(std::initializer_list<std::pair<std::string, Value>> entries = {});
    // An empty object with room for `entries` members in the value's own block (a decoder that
    // knows the members ahead): one allocation instead of two.
    static Value objectWithRoom(std::size_t entries, ClassName className = {});
    static Value date(double msSinceEpoch);
    static Value xml(std::string_view text);
    static Value bytes(ByteArray data);

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    // Null or undefined: the runtime's "no value".
    bool isNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }
    bool isDate() const { return type_ == Type::Date; }
    bool isXml() const { return type_ == Type::Xml; }
    bool isBytes() const { return type_ == Type::Bytes; }

    // The runtime's conversions.
    bool toBoolean() const;
    double toNumber() const;
    // ToInt32: fraction cut toward zero, wrapped at 32 bits, 0 for NaN and infinities.
    std::int32_t toInt() const;
    std::uint32_t toUint() const;
    // Text as the runtime prints it: 1 -> "1", 0.5 -> "0.5", null -> "null", [1,2] -> "1,2".
    std::string toString() const;

    // Direct access; each returns an empty default when the type differs. The text stays valid
    // as long as this value (or a copy of it) holds it.
    std::string_view asString() const;
    double asNumber() const { return ref_ == Ref::SHORT ? 0 : wide_.number; }
    const Array& asArray() const;
    Array& asArray();
    const Object& asObject() const;
    Object& asObject();
    const ByteArray& asBytes() const;
    ByteArray& asBytes();
    // What a reference to an array, object or byte array is (equal for copies of one value),
    // null for every other value.
    const void* identity() const;

    // Member access for objects (undefined when missing or not an object) and index access for
    // arrays (undefined out of range).
    const Value& operator[](std::string_view key) const;
    const Value& operator[](std::size_t index) const;
    const Value& operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    bool has(std::string_view key) const;
    // Sets a member, turning undefined or null into a fresh object first.
    Value& set(std::string key, Value value);
    // Appends to an array, turning undefined or null into a fresh array first.
    Value& push(Value value);
    // Number of entries of an array or an object, characters of a text, 0 otherwise.
    std::size_t size() const;

    // Same reference for arrays, objects and bytes; same value otherwise (NaN is not equal).
    bool strictEquals(const Value& other) const;
    Value clone() const;

    // JSON as the runtime's JSON class reads and writes it. Nothing for text that is not JSON,
    // holds a NUL byte, or goes past the limits below.
    static std::optional<Value> parseJson(std::string_view text);
    // The limits of what parseJson reads: far above the largest reply and file the system knows
    // (a few hundred kilobytes), and low enough that the values it builds stay in tens of
    // megabytes.
    static constexpr std::size_t MAX_JSON_BYTES = std::size_t{8} << 20;
    static constexpr std::size_t MAX_JSON_ELEMENTS = 250000;
    static constexpr int MAX_JSON_DEPTH = 512;
    std::string toJson() const;

    static std::string numberToString(double n);
    static double stringToNumber(std::string_view s);

  private:
    // What the value holds besides its number: a text short enough to sit in place of the number
    // and the reference, or one counted block shared by every copy.
    enum class Ref : std::uint8_t { NONE, SHORT, TEXT, ARRAY, OBJECT, BYTES };
    static constexpr std::size_t SHORT_TEXT = 16;
    // The head of every shared block. Counted atomically: the development server's handlers
    // copy shared values from several threads.
    struct Part {
        std::atomic<std::uint32_t> refs{1};
    };
    struct TextPart;
    struct ArrayPart;
    struct ObjectPart;
    struct BytesPart;
    struct Wide {
        double number = 0;
        Part* part = nullptr;
    };

    bool counted() const { return ref_ > Ref::SHORT; }
    void copyFrom(const Value& other) {
        type_ = other.type_;
        ref_ = other.ref_;
        shortSize_ = other.shortSize_;
        wide_ = other.wide_;
        if (counted()) {
            wide_.part->refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void stealFrom(Value& other) {
        type_ = other.type_;
        ref_ = other.ref_;
        shortSize_ = other.shortSize_;
        wide_ = other.wide_;
        other.ref_ = Ref::NONE;
        other.type_ = Type::Undefined;
        other.wide_ = Wide{};
    }
    void drop() {
        if (counted() && wide_.part->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            destroy();
        }
    }
    void destroy();
    void setText(std::string_view s);
    std::string_view text() const;
    void adopt(Ref kind, Part* part) {
        ref_ = kind;
        wide_.part = part;
    }

    ArrayPart* arrayPart() const;
    ObjectPart* objectPart() const;
    BytesPart* bytesPart() const;
    Array* arr() const;
    Object* obj() const;
    ByteArray* byt() const;
    // The mutable part of that kind, made when the slot is free.
    template <class T>
    T& partFor(Ref kind, Type type);

    Type type_ = Type::Undefined;
    Ref ref_ = Ref::NONE;
    std::uint8_t shortSize_ = 0;  // characters of a SHORT text
    union {
        Wide wide_{};
        char short_[SHORT_TEXT];
    };
};

inline std::span<const Object::Entry> Object::entries() const {
    return {data_, size_};
}
inline const Object::Entry* Object::begin() const {
    return data_;
}
inline const Object::Entry* Object::end() const {
    return data_ + size_;
}

}  // namespace rt
