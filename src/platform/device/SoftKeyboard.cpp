/*
 * Keeps one process-wide keyboard pointer, so its owner must uninstall before destroying it.
 */
#include "platform/device/SoftKeyboard.h"

namespace rt {

namespace {
SoftKeyboard* installed = nullptr;
}

SoftKeyboard* SoftKeyboard::current() {
    return installed;
}

void SoftKeyboard::install(SoftKeyboard* keyboard) {
    installed = keyboard;
}

}  // namespace rt
