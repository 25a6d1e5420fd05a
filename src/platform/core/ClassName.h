#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace rt {

// The class name of a typed object, read and written as a text. The objects of one class
// share one copy: a decoder that builds thousands of them copies a reference, not the name.
class ClassName {
  public:
    ClassName() = default;
    ClassName(std::string name)
        : name_(name.empty() ? nullptr : std::make_shared<const std::string>(std::move(name))) {}
    ClassName(const char* name) : ClassName(std::string(name)) {}
    ClassName(std::string_view name) : ClassName(std::string(name)) {}

    const std::string& str() const { return name_ ? *name_ : empty_(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !name_; }
    std::size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(const ClassName& a, const ClassName& b) {
        return a.name_ == b.name_ || a.str() == b.str();
    }
    friend bool operator==(const ClassName& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const ClassName& a, const char* b) { return a.str() == b; }
    friend bool operator==(const ClassName& a, const std::string& b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const ClassName& b) { return a + b.str(); }
    friend std::string operator+(const ClassName& a, const std::string& b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& os, const ClassName& n) { return os << n.str(); }

  private:
    static const std::string& empty_() {
        static const std::string none;
        return none;
    }
    std::shared_ptr<const std::string> name_;
};

}  // namespace rt
