/*
 * Tests ProgramEventQueue. post appends an event and waitForEvent hands events out first in, first
 * out. Called without an argument it waits until an event comes. Called with a duration it gives
 * back an optional that is empty when the time runs out. While it waits, other queued Qt work on
 * the same thread still runs, as the third test shows with a queued call and a timer.
 */
#include "platform/ProgramEventQueue.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Events are compared by value with EXPECT_EQ, so two Control events with the same window and id
// count as the same event.
ProgramEvent control(int id)
{
    return ProgramEvent{.kind = ProgramEventKind::Control, .windowId = WindowId::Main, .id = id};
}

} // namespace

TEST(ProgramEventQueue, HandsOutEventsInOrder)
{
    ProgramEventQueue queue;
    queue.post(control(3));
    queue.post(ProgramEvent{.kind = ProgramEventKind::Custom, .id = idNumber(CustomEvent::AppearanceChanged)});
    EXPECT_EQ(queue.waitForEvent(), control(3));
    // A zero timeout still returns an event that is already queued; only an empty queue makes it
    // come back empty-handed.
    EXPECT_EQ(queue.waitForEvent(0ms)->idAs<CustomEvent>(), CustomEvent::AppearanceChanged);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(ProgramEventQueue, BoundedWaitEndsEmptyHanded)
{
    ProgramEventQueue queue;
    EXPECT_FALSE(queue.waitForEvent(20ms).has_value());
}

TEST(ProgramEventQueue, OtherWorkIsDeliveredWhileALoopWaits)
{
    ProgramEventQueue queue;
    QStringList happened;
    // Stands for a file batch handed over by the watcher while the loop waits.
    QMetaObject::invokeMethod(
        &queue, [&happened] { happened << QStringLiteral("batch"); }, Qt::QueuedConnection);
    // The event is posted only after 10 ms, so waitForEvent must run the event loop meanwhile. The
    // queued call runs before the timer fires, giving the order "batch", then "click".
    QTimer::singleShot(10ms, &queue, [&] {
        happened << QStringLiteral("click");
        queue.post(control(4));
    });
    EXPECT_EQ(queue.waitForEvent(), control(4));
    EXPECT_EQ(happened, (QStringList{QStringLiteral("batch"), QStringLiteral("click")}));
}
