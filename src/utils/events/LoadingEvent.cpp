/*
 * Builds loading events that share ownership of their content and read its progress live, so one
 * event can report different values over time.
 */
#include "utils/events/LoadingEvent.h"

#include <cmath>

namespace velto {

LoadingEvent::LoadingEvent(std::string type, std::shared_ptr<ILoadable> content, std::string error)
    : type_(std::move(type)), content_(std::move(content)), error_(std::move(error)) {}

double LoadingEvent::loadingProgress() const {
    return content_ ? content_->loadingProgress() : 0;
}

std::string LoadingEvent::toProgressString() const {
    double p = std::trunc(loadingProgress() * 100);
    // NaN or infinity has no integer value, so the cast below needs a finite number.
    if (!std::isfinite(p)) {
        p = 0;
    }
    return std::to_string(static_cast<long long>(p)) + "%";
}

std::string LoadingEvent::toString() const {
    return "[LoadingEvent type=\"" + type_ + "\" content=" + (content_ ? "[object]" : "null") +
           " loadingProgress=" + rt::Value::numberToString(loadingProgress()) + " error=\"" +
           error_ + "\"]";
}

}  // namespace velto
