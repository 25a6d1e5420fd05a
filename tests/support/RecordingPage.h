#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/Navigation.h"
#include "platform/display/Sprite.h"

namespace velto::test {

// A page that writes "navigate NAME DATA" into a list at every arrival.
class RecordingPage : public IPage {
  public:
    RecordingPage(std::string name, std::vector<std::string>& events)
        : name_(std::move(name)), events_(events) {}

    // Registers a page of that name with the navigation.
    static void registerAs(const std::string& name, std::vector<std::string>& events) {
        Navigation::registerPage(
            name, [name, &events] { return std::make_shared<RecordingPage>(name, events); });
    }

    void init(const PageData&) override {}
    void enter(const PageData& data) override {
        events_.push_back("navigate " + name_ + " " + data.value.toJson());
    }
    bool exit(const std::string&) override { return true; }
    std::string pageName() const override { return name_; }
    rt::DisplayObjectPtr display() override { return nullptr; }

  private:
    std::string name_;
    std::vector<std::string>& events_;
};

}  // namespace velto::test
