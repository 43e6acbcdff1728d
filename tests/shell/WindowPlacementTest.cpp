/*
 * Checks two placement helpers against tables of cases. The first table checks which screen the
 * pointer is over and where the main window lands below a panel. The second checks which panel
 * edge a tray icon sits on, and where a 582 by 560 frame goes beside that icon. Each row's name is
 * streamed into the failure messages so that a failing row can be found.
 */
#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

// The screens are 1920 wide and share edges at x = 0 and x = 1920, which is where the
// edge-ownership rows probe.
const QRect Main(0, 0, 1920, 1080);
const QRect RightOfMain(1920, 0, 1920, 1080);
const QRect LeftOfMain(-1920, 0, 1920, 1080);
const QRect Narrow(0, 0, 500, 400);

struct PlacementCase {
    const char* name;
    QList<QRect> screens;
    QPoint pointer;
    // Index into screens that screenUnderPointer must return, or -1 when the list is empty.
    int screen;
    int x;
};

} // namespace

TEST(WindowPlacement, DropsBelowThePanelCentredOnThePointer)
{
    // In the one-screen rows the x values fit a 580-wide window centred on the pointer and kept on
    // screen: 500 - 290 gives 210, while at 1800 it stops at 1920 - 580 = 1340.
    const PlacementCase cases[] = {
        {"right end of one screen", {Main}, {1800, 5}, 0, 1340},
        {"middle of one screen", {Main}, {500, 5}, 0, 210},
        {"second screen keeps its overhang", {Main, RightOfMain}, {3700, 5}, 1, 3410},
        {"shared edge belongs to the later screen", {Main, RightOfMain}, {1920, 5}, 1, 1920},
        {"pointer off every screen counts as the first", {Main}, {-50, 5}, 0, 0},
        {"pointer near the left edge", {Main}, {100, 5}, 0, 0},
        {"pointer near the left edge of a second screen", {Main, RightOfMain}, {2000, 5}, 1, 1920},
        {"pointer near the left edge of a screen left of the main one", {LeftOfMain, Main}, {-1850, 5}, 0, -1920},
        {"screen narrower than the window", {Narrow}, {250, 5}, 0, 0},
        {"no screen at all", {}, {100, 5}, -1, -580},
        {"no screen, pointer far left", {}, {-400, 5}, -1, -690},
    };
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(screenUnderPointer(c.screens, c.pointer), c.screen) << c.name;
        // The third argument, 24, is the y that every row expects.
        EXPECT_EQ(placeMainWindow(c.screens, c.pointer, 24), QPoint(c.x, 24)) << c.name;
    }
}

TEST(WindowPlacement, BesideAnXEmbedTrayIconOnTheEdgeOfItsPanel)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize frame(582, 560);
    const struct {
        const char* name;
        QRect available;
        QRect icon;
        PanelEdge edge;
        QPoint place;
    } cases[] = {
        // trayer along the bottom, its icon in the corner: above the panel, against the right edge.
        {"bottom right", {0, 0, 1600, 970}, {1577, 973, 22, 22}, PanelEdge::Bottom, {1018, 410}},
        {"bottom, no reserved strip", {}, {1577, 973, 22, 22}, PanelEdge::Bottom, {1018, 408}},
        {"bottom middle", {0, 0, 1600, 970}, {789, 973, 22, 22}, PanelEdge::Bottom, {508, 410}},
        {"bottom left", {0, 0, 1600, 970}, {3, 973, 22, 22}, PanelEdge::Bottom, {0, 410}},
        {"left, near the top", {30, 0, 1570, 1000}, {3, 10, 22, 22}, PanelEdge::Left, {30, 0}},
        {"right, near the bottom", {0, 0, 1570, 1000}, {1575, 900, 22, 22}, PanelEdge::Right, {988, 440}},
        {"right, no reserved strip", {}, {1575, 500, 22, 22}, PanelEdge::Right, {990, 230}},
        {"top right", {0, 30, 1600, 970}, {1577, 3, 22, 22}, PanelEdge::Top, {1018, 30}},
        {"top right, no reserved strip", {}, {1577, 3, 22, 22}, PanelEdge::Top, {1018, 28}},
    };
    for (const auto& c : cases) {
        // An invalid available rectangle stands for the whole screen when the edge is found, but
        // placeBesideTrayIcon receives it unchanged.
        EXPECT_EQ(panelEdgeOf(screen, c.available.isValid() ? c.available : screen, c.icon), c.edge) << c.name;
        const QPoint place = placeBesideTrayIcon(screen, c.available, c.icon, frame);
        EXPECT_EQ(place, c.place) << c.name;
        // Every placement must keep the whole frame on the screen, e.g. bottom right: 1600 - 582 =
        // 1018 and 970 - 560 = 410.
        EXPECT_TRUE(screen.contains(QRect(place, frame))) << c.name;
    }
    // A screen smaller than the window: its top-left corner, never off to the left or above.
    EXPECT_EQ(placeBesideTrayIcon({0, 0, 500, 400}, {}, {470, 370, 22, 22}, frame), QPoint(0, 0));
}
