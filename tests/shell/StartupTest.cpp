/*
 * Checks two startup pieces. The kernel gate, by these cases, admits releases whose major number
 * is five or more, compared as numbers since 10 passes, and refuses older, empty or unreadable
 * ones. The signal notifier must turn each raised signal into its own received emission.
 */
#include "platform/SignalNotifier.h"
#include "shell/OsGate.h"

#include <QSignalSpy>

#include <csignal>
#include <gtest/gtest.h>

TEST(OsGate, AdmitsLinuxFiveAndLater)
{
    const std::pair<const char*, bool> cases[] = {
        {"6.1.0-28-amd64", true},   {"5.0.0", true}, {"5.10.0-rt", true}, {"10.2.1", true},
        {"4.19.0-26-amd64", false}, {"3.10", false}, {"", false},         {"unknown", false},
    };
    for (const auto& [release, supported] : cases) {
        EXPECT_EQ(kernelIsSupported(QString::fromLatin1(release)), supported) << release;
    }
}

TEST(SignalNotifier, EachSignalArrivesAsItsOwnNumber)
{
    SignalNotifier notifier{SIGTERM, SIGHUP};
    QSignalSpy received(&notifier, &SignalNotifier::received);
    for (const int signal : {SIGTERM, SIGHUP}) {
        std::raise(signal);
        ASSERT_TRUE(received.wait(5000)) << signal;
        EXPECT_EQ(received.takeFirst().at(0).toInt(), signal);
    }
}
