#pragma once

#include <memory>
#include <string>

#include "utils/interfaces/ILoadable.h"

namespace velto {

// The outcome or progress of one loadable.
class LoadingEvent {
  public:
    static constexpr const char* LOADING_PROGRESS = "LOADING_PROGRESS";
    static constexpr const char* LOADING_COMPLETE = "LOADING_COMPLETE";
    static constexpr const char* LOADING_ERROR = "LOADING_ERROR";
    // Defined beside the others; nothing dispatches it.
    static constexpr const char* UNLOADING_COMPLETE = "UNLOADING_COMPLETE";

    explicit LoadingEvent(std::string type, std::shared_ptr<ILoadable> content = nullptr,
                          std::string error = "");

    const std::string& type() const { return type_; }
    // Null only for a loading queue's own failure to take an item.
    const std::shared_ptr<ILoadable>& content() const { return content_; }
    template <class T>
    std::shared_ptr<T> contentAs() const {
        return std::dynamic_pointer_cast<T>(content_);
    }
    const std::string& error() const { return error_; }
    // The content's progress at the time it is read.
    double loadingProgress() const;
    // Progress x 100 cut to a whole number, then "%": 0.999 gives "99%".
    std::string toProgressString() const;
    LoadingEvent clone() const { return *this; }
    std::string toString() const;

  private:
    std::string type_;
    std::shared_ptr<ILoadable> content_;
    std::string error_;
};

}  // namespace velto
