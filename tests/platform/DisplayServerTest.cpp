/*
 * Checks applicationArguments, which takes the program's argument list and a DisplayEnvironment
 * and returns the list to start the application with. In the rows, a Wayland display plus an X
 * display with no platform chosen gets "-platform xcb" inserted right after the program name.
 * Every other row comes back unchanged. One table of cases is run by one loop.
 */
#include "platform/DisplayServer.h"

#include <gtest/gtest.h>

namespace {

// One table row: a name printed on failure, the three environment values (Wayland display, X
// display, platform chosen in the environment), the arguments given and the arguments expected
// back.
struct DisplayServerCase {
    const char* name;
    DisplayEnvironment environment;
    QByteArrayList arguments;
    QByteArrayList expected;
};

const QByteArray Program = "/usr/bin/pathwarden";

} // namespace

TEST(DisplayServer, WaylandWithXWaylandRunsThroughXcbUnlessTheUserChose)
{
    // The "-platformtheme" row shows that a longer option beginning with "-platform" does not
    // count as a choice. The last row shows that an empty list stays empty rather than gaining the
    // inserted pair.
    const DisplayServerCase cases[] = {
        {"X11 session", {"", ":0", ""}, {Program}, {Program}},
        {"Wayland with XWayland", {"wayland-0", ":0", ""}, {Program}, {Program, "-platform", "xcb"}},
        {"Wayland with XWayland, other arguments kept after the choice",
         {"wayland-0", ":0", ""},
         {Program, "-style", "fusion"},
         {Program, "-platform", "xcb", "-style", "fusion"}},
        {"Wayland without XWayland runs natively", {"wayland-0", "", ""}, {Program}, {Program}},
        {"platform chosen in the environment", {"wayland-0", ":0", "wayland"}, {Program}, {Program}},
        {"platform chosen as an argument",
         {"wayland-0", ":0", ""},
         {Program, "-platform", "wayland"},
         {Program, "-platform", "wayland"}},
        {"platform chosen with two dashes",
         {"wayland-0", ":0", ""},
         {Program, "--platform", "wayland"},
         {Program, "--platform", "wayland"}},
        {"a platform theme is no platform",
         {"wayland-0", ":0", ""},
         {Program, "-platformtheme", "gtk3"},
         {Program, "-platform", "xcb", "-platformtheme", "gtk3"}},
        {"no display server at all", {"", "", ""}, {Program}, {Program}},
        {"no program name", {"wayland-0", ":0", ""}, {}, {}},
    };
    for (const DisplayServerCase& c : cases) {
        const QByteArrayList arguments = applicationArguments(c.arguments, c.environment);
        // The actual list is joined and printed with the row name, so a failure shows which case
        // broke and the argument order produced.
        EXPECT_EQ(arguments, c.expected) << c.name << ": " << arguments.join(' ').constData();
    }
}
