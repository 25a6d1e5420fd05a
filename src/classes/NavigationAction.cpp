/*
 * Cuts an action string at its colons and keeps empty pieces, so the result never comes back
 * empty: "LINK:a:" gives "LINK", "a" and "".
 */
#include "classes/NavigationAction.h"

namespace velto {

std::vector<std::string> NavigationAction::split(const std::string& action) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = action.find(':', start);
        parts.push_back(action.substr(start, colon - start));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    return parts;
}

}  // namespace velto
