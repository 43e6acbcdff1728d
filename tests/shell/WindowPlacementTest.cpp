#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

const QRect Main(0, 0, 1920, 1080);
const QRect RightOfMain(1920, 0, 1920, 1080);
const QRect LeftOfMain(-1920, 0, 1920, 1080);
const QRect Narrow(0, 0, 500, 400);

struct PlacementCase {
    const char* name;
    QList<QRect> screens;
    QPoint pointer;
    int screen;
    int x;
};

} // namespace

TEST(WindowPlacement, DropsBelowThePanelCentredOnThePointer)
{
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
        EXPECT_EQ(placeMainWindow(c.screens, c.pointer, 24), QPoint(c.x, 24)) << c.name;
    }
}
