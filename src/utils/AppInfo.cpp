#include "utils/AppInfo.h"

namespace velto {

namespace {

struct AppSize {
    double width = AppInfo::DESIGN_WIDTH;
    double height = AppInfo::DESIGN_HEIGHT;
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
    appSize() = {width, height};
}

}  // namespace velto
