/*
 * Holds one process-wide record of the area in use and its scale, starting from the design size.
 */
#include "utils/AppInfo.h"

namespace velto {

namespace {

struct AppSize {
    double width = AppInfo::DESIGN_WIDTH;
    double height = AppInfo::DESIGN_HEIGHT;
    double scale = 1;
};

AppSize& appSize() {
    static AppSize size;
    return size;
}

}  // namespace

double AppInfo::appWidth() {
    return appSize().width;
}

double AppInfo::appHeight() {
    return appSize().height;
}

void AppInfo::setAppSize(double width, double height) {
    // The scale is not recomputed here; a caller changing the size sets it separately through
    // `setGlobalScale`.
    appSize().width = width;
    appSize().height = height;
}

double AppInfo::globalScale() {
    return appSize().scale;
}

void AppInfo::setGlobalScale(double scale) {
    appSize().scale = scale;
}

}  // namespace velto
