#pragma once

namespace velto {

// What the application is and where it runs, for every layer: its version, the area its
// screens are designed for, the development server's address and the area in use.
class AppInfo {
  public:
    static constexpr const char* VERSION = "1.3.300";
    static constexpr const char* COMPILE_DATE = "11/04/2019";
    static constexpr double DESIGN_WIDTH = 800;
    static constexpr double DESIGN_HEIGHT = 480;
    // The development server on this machine, the base address of every server target unless
    // the command line or the environment names another.
    static constexpr const char* DEV_SERVER_URL = "http://127.0.0.1:8750/";

    // The application area in use; the design size until the shell lays itself out.
    static double appWidth();
    static double appHeight();
    static void setAppSize(double width, double height);
    // The scale of the design area to the area in use; 1 until the shell lays itself out.
    static double globalScale();
    static void setGlobalScale(double scale);
};

}  // namespace velto
