#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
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
// Small objects are searched in order; larger ones keep an index by key.
class Object {
  public:
    bool has(std::string_view key) const;
    // The value of a key, undefined when it is missing.
    const Value& get(std::string_view key) const;
    void set(std::string key, Value value);
    bool erase(std::string_view key);
    // Room for n entries (what a decoder knows ahead).
    void reserve(std::size_t n);
    // Appends a key the caller knows is not there yet (a decoder that checked its names).
    void append(std::string key, Value value);
    using Entries = std::vector<std::pair<std::string, Value>>;
    // Defined below Value: their bodies need it complete (clang insists).
    std::size_t size() const;
    bool empty() const;
    const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
    Entries::const_iterator begin() const;
    Entries::const_iterator end() const;

    ClassName className;  // "" for an anonymous object

  private:
    // Past this many entries a search goes through the index.
    static constexpr std::size_t INDEXED_FROM = 16;
    // The position of a key, or npos.
    std::size_t find(std::string_view key) const;
    void buildIndex();
    void indexAt(std::size_t position);

    std::vector<std::pair<std::string, Value>> entries_;
    // Open addressing over the entries' own keys (position + 1, 0 for a free slot), at most half
    // full; empty below INDEXED_FROM entries. A key is kept once, in its entry.
    std::vector<std::uint32_t> index_;
};

// A value of the runtime's untyped world, with its conversions in one place.
// Arrays, objects and byte arrays are shared by reference, as in the runtime: copying a Value
// copies the reference; `clone` makes a deep copy.
class Value {
  public:
    enum class Type { Undefined, Null, Boolean, Number, String, Array, Object, Date, Xml, Bytes };

    Value() = default;  // undefined
    Value(std::nullptr_t) : type_(Type::Null) {}
    Value(bool b) : type_(Type::Boolean), number_(b ? 1 : 0) {}
    Value(int n) : type_(Type::Number), number_(n) {}
    Value(unsigned n) : type_(Type::Number), number_(n) {}
    Value(long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(long long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(unsigned long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(unsigned long long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(double n) : type_(Type::Number), number_(n) {}
    Value(const char* s)
        : type_(Type::String), ref_(Ref::STRING), ptr_(std::make_shared<std::string>(s)) {}
    Value(std::string s)
        : type_(Type::String),
          ref_(Ref::STRING),
          ptr_(std::make_shared<std::string>(std::move(s))) {}
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(Array a);
    Value(Object o);
    Value(std::shared_ptr<Array> a);
    Value(std::shared_ptr<Object> o);

    static Value undefined() { return Value(); }
    static Value null() { return Value(nullptr); }
    static Value array(std::initializer_list<Value> items = {});
    // An object from key/value pairs: Value::object({{"a", 1}, {"b", "x"}}).
    static Value object(std::initializer_list<std::pair<std::string, Value>> entries = {});
    static Value date(double msSinceEpoch);
    static Value xml(std::string text);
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

    // Direct access; each returns an empty default when the type differs.
    const std::string& asString() const;
    double asNumber() const { return number_; }
    const Array& asArray() const;
    Array& asArray();
    const Object& asObject() const;
    Object& asObject();
    const ByteArray& asBytes() const;
    ByteArray& asBytes();
    std::shared_ptr<Array> arrayRef() const { return refOf<Array>(Ref::ARRAY); }
    std::shared_ptr<Object> objectRef() const { return refOf<Object>(Ref::OBJECT); }
    std::shared_ptr<ByteArray> bytesRef() const { return refOf<ByteArray>(Ref::BYTES); }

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
    // What ptr_ holds. One reference for every kind keeps a value at four words, so arrays and
    // objects of values stay compact and a copy touches one count.
    enum class Ref : std::uint8_t { NONE, STRING, ARRAY, OBJECT, BYTES };

    template <class T>
    T* partOf(Ref kind) const {
        return ref_ == kind ? static_cast<T*>(ptr_.get()) : nullptr;
    }
    template <class T>
    std::shared_ptr<T> refOf(Ref kind) const {
        return ref_ == kind ? std::static_pointer_cast<T>(ptr_) : nullptr;
    }
    std::string* str() const { return partOf<std::string>(Ref::STRING); }
    Array* arr() const { return partOf<Array>(Ref::ARRAY); }
    Object* obj() const { return partOf<Object>(Ref::OBJECT); }
    ByteArray* byt() const { return partOf<ByteArray>(Ref::BYTES); }
    // The mutable part of that kind, made when the slot is free.
    template <class T>
    T& partFor(Ref kind, Type type);

    Type type_ = Type::Undefined;
    Ref ref_ = Ref::NONE;
    double number_ = 0;
    std::shared_ptr<void> ptr_;
};

inline std::size_t Object::size() const {
    return entries_.size();
}
inline bool Object::empty() const {
    return entries_.empty();
}
inline Object::Entries::const_iterator Object::begin() const {
    return entries_.begin();
}
inline Object::Entries::const_iterator Object::end() const {
    return entries_.end();
}

}  // namespace rt
