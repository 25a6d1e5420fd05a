/*
 * Builds loading events carrying their own loadable, which is null without a shared_ptr owner.
 */
#include "utils/LoadableContent.h"

namespace velto {

void LoadableContent::loadContent(const rt::Value&, bool) {}

LoadingEvent LoadableContent::makeEvent(const std::string& type, std::string error) {
    return LoadingEvent(type, weak_from_this().lock(), std::move(error));
}

}  // namespace velto
