/*
 * Supplies the "mcPopupBigMessage" symbol to PopupMessage, which does the rest with the same
 * message, title and button label; create uses new directly because the constructor is protected
 * and make_shared could not reach it.
 */
#include "view/popup/PopupBigMessage.h"

namespace velto {

std::shared_ptr<PopupBigMessage> PopupBigMessage::create(const std::string& message,
                                                         const std::string& title,
                                                         const std::string& buttonLabel) {
    return std::shared_ptr<PopupBigMessage>(new PopupBigMessage(message, title, buttonLabel));
}

PopupBigMessage::PopupBigMessage(const std::string& message, const std::string& title,
                                 const std::string& buttonLabel)
    : PopupMessage("mcPopupBigMessage", message, title, buttonLabel, false) {}

}  // namespace velto
