#include "platform/core/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace rt {

namespace {

const Value& undefinedValue() {
    static const Value v;
    return v;
}

const std::string& emptyString() {
    static const std::string s;
    return s;
}

bool isJsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::size_t Object::find(std::string_view key) const {
    if (index_.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key) {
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
        if (entries_[slot - 1].first == key) {
            return slot - 1;
        }
    }
}

void Object::buildIndex() {
    index_.clear();
    if (entries_.size() < INDEXED_FROM) {
        return;
    }
    std::size_t slots = 64;
    while (slots < entries_.size() * 4) {
        slots *= 2;
    }
    index_.assign(slots, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        indexAt(i);
    }
}

void Object::indexAt(std::size_t position) {
    std::size_t mask = index_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(entries_[position].first) & mask;
    while (index_[i] != 0) {
        i = (i + 1) & mask;
    }
    index_[i] = static_cast<std::uint32_t>(position + 1);
}

bool Object::has(std::string_view key) const {
    return find(key) != std::string::npos;
}

const Value& Object::get(std::string_view key) const {
    std::size_t i = find(key);
    return i == std::string::npos ? undefinedValue() : entries_[i].second;
}

void Object::set(std::string key, Value value) {
    std::size_t i = find(key);
    if (i != std::string::npos) {
        entries_[i].second = std::move(value);
        return;
    }
    append(std::move(key), std::move(value));
}

void Object::append(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (entries_.size() < INDEXED_FROM) {
        return;
    }
    if (entries_.size() * 2 > index_.size()) {
        buildIndex();
    } else {
        indexAt(entries_.size() - 1);
    }
}

bool Object::erase(std::string_view key) {
    std::size_t pos = find(key);
    if (pos == std::string::npos) {
        return false;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
    buildIndex();
    return true;
}

void Object::reserve(std::size_t n) {
    entries_.reserve(n);
}

Value::Value(Array a)
    : type_(Type::Array), ref_(Ref::ARRAY), ptr_(std::make_shared<Array>(std::move(a))) {}
Value::Value(Object o)
    : type_(Type::Object), ref_(Ref::OBJECT), ptr_(std::make_shared<Object>(std::move(o))) {}
Value::Value(std::shared_ptr<Array> a)
    : type_(a ? Type::Array : Type::Null), ref_(a ? Ref::ARRAY : Ref::NONE), ptr_(std::move(a)) {}
Value::Value(std::shared_ptr<Object> o)
    : type_(o ? Type::Object : Type::Null), ref_(o ? Ref::OBJECT : Ref::NONE), ptr_(std::move(o)) {}

Value Value::array(std::initializer_list<Value> items) {
    return Value(Array(items));
}

Value Value::object(std::initializer_list<std::pair<std::string, Value>> entries) {
    Object o;
    for (const auto& [k, v] : entries) {
        o.set(k, v);
    }
    return Value(std::move(o));
}

Value Value::date(double msSinceEpoch) {
    Value v;
    v.type_ = Type::Date;
    v.number_ = msSinceEpoch;
    return v;
}

Value Value::xml(std::string text) {
    Value v(std::move(text));
    v.type_ = Type::Xml;
    return v;
}

Value Value::bytes(ByteArray data) {
    Value v;
    v.type_ = Type::Bytes;
    v.ref_ = Ref::BYTES;
    v.ptr_ = std::make_shared<ByteArray>(std::move(data));
    return v;
}

bool Value::toBoolean() const {
    switch (type_) {
        case Type::Undefined:
        case Type::Null:
            return false;
        case Type::Boolean:
            return number_ != 0;
        case Type::Number:
            return number_ != 0 && !std::isnan(number_);
        case Type::String:
            return !str()->empty();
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
            return number_;
        case Type::String:
        case Type::Xml:
            return stringToNumber(*str());
        case Type::Array:
            // The runtime converts an array through its text: [] -> 0, [5] -> 5, [1,2] -> NaN.
            return stringToNumber(toString());
        default:
            return std::numeric_limits<double>::quiet_NaN();
    }
}

std::int32_t Value::toInt() const {
    return static_cast<std::int32_t>(toUint());
}

std::uint32_t Value::toUint() const {
    double n = toNumber();
    if (!std::isfinite(n)) {
        return 0;
    }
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
            return number_ != 0 ? "true" : "false";
        case Type::Number:
            return numberToString(number_);
        case Type::String:
        case Type::Xml:
            return *str();
        case Type::Array: {
            std::string out;
            for (std::size_t i = 0; i < arr()->size(); ++i) {
                if (i > 0) {
                    out += ',';
                }
                const Value& e = (*arr())[i];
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
            return numberToString(number_);
        case Type::Bytes:
            return std::string(byt()->begin(), byt()->end());
    }
    return {};
}

template <class T>
T& Value::partFor(Ref kind, Type type) {
    if (ref_ == kind) {
        return *static_cast<T*>(ptr_.get());
    }
    if (ref_ != Ref::NONE) {
        // The one reference holds another kind (a text asked for its array): what is written
        // here belongs to no value and is dropped.
        thread_local T scratch;
        scratch = T();
        return scratch;
    }
    auto part = std::make_shared<T>();
    T& out = *part;
    ptr_ = std::move(part);
    ref_ = kind;
    if (isNullish()) {
        type_ = type;
    }
    return out;
}

const std::string& Value::asString() const {
    const std::string* s = str();
    return s ? *s : emptyString();
}

const Array& Value::asArray() const {
    static const Array empty;
    const Array* a = arr();
    return a ? *a : empty;
}

Array& Value::asArray() {
    return partFor<Array>(Ref::ARRAY, Type::Array);
}

const Object& Value::asObject() const {
    static const Object empty;
    const Object* o = obj();
    return o ? *o : empty;
}

Object& Value::asObject() {
    return partFor<Object>(Ref::OBJECT, Type::Object);
}

const ByteArray& Value::asBytes() const {
    static const ByteArray empty;
    const ByteArray* b = byt();
    return b ? *b : empty;
}

ByteArray& Value::asBytes() {
    return partFor<ByteArray>(Ref::BYTES, Type::Bytes);
}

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
            return str()->size();
        case Type::Bytes:
            return byt()->size();
        default:
            return 0;
    }
}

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
            return number_ == other.number_;
        case Type::String:
        case Type::Xml:
            return *str() == *other.str();
        case Type::Array:
        case Type::Object:
        case Type::Bytes:
            return ptr_ == other.ptr_;
    }
    return false;
}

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
            Object copy;
            copy.className = obj()->className;
            for (const auto& [k, v] : *obj()) {
                copy.set(k, v.clone());
            }
            return Value(std::move(copy));
        }
        case Type::Bytes:
            return bytes(*byt());
        default:
            return *this;
    }
}

namespace {

nlohmann::ordered_json toJsonValue(const Value& v, int depth) {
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
            if (std::trunc(n) == n && std::fabs(n) < 9007199254740992.0) {
                return static_cast<std::int64_t>(n);
            }
            return n;
        }
        case Value::Type::Date:
            return v.asNumber();
        case Value::Type::String:
        case Value::Type::Xml:
            return v.asString();
        case Value::Type::Array: {
            auto a = nlohmann::ordered_json::array();
            for (const auto& e : v.asArray()) {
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
    if (n == 0) {
        return "0";
    }
    std::string sign;
    if (n < 0) {
        sign = "-";
        n = -n;
    }
    char buf[64];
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
    if (k <= pointPos && pointPos <= 21) {
        out = digits + std::string(static_cast<std::size_t>(pointPos - k), '0');
    } else if (0 < pointPos && pointPos <= 21) {
        out = digits.substr(0, static_cast<std::size_t>(pointPos)) + "." +
              digits.substr(static_cast<std::size_t>(pointPos));
    } else if (-6 < pointPos && pointPos <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-pointPos), '0') + digits;
    } else {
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
        v = tiny ? 0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return nan;
    }
    return negative ? -v : v;
}

}  // namespace rt
