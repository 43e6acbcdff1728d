/*
 * Tests how an event's originating process becomes text: one origin's description from its pid,
 * uid, executable and gap, the "by ..." line that joins several, and the command line built from
 * its arguments. Program names and arguments come from whoever starts the program, so the cases
 * check that line breaks, escapes, reordering characters and bytes that are no UTF-8 each become
 * "?".
 */
#include "core/OriginText.h"

#include "tests/core/QtPrinters.h"
#include "tests/doubles/TestOrigins.h"

#include <gtest/gtest.h>

using Gap = EventOrigin::Gap;

// A known executable wins: "path (pid N)", or the path alone with no pid; without one, the text
// falls back to the uid and a phrase for the gap, and arguments never appear.
TEST(OriginText, SaysWhatIsKnownOfTheProcess)
{
    const struct {
        EventOrigin origin;
        const char16_t* text;
    } cases[] = {
        {testOrigin(4242, 1000, "/usr/bin/curl"), u"/usr/bin/curl (pid 4242)"},
        {withArguments(testOrigin(4242, 1000, "/usr/bin/curl"), {"curl", "-O"}), u"/usr/bin/curl (pid 4242)"},
        {testOrigin({}, 1000, "/usr/bin/curl", Gap::Ended), u"/usr/bin/curl"},
        {otherUserOrigin(1001), u"a process of uid 1001 (another user)"},
        {testOrigin({}, 1000, {}, Gap::Hidden), u"a process of uid 1000 hidden by /proc"},
        {testOrigin(78, 1000, {}, Gap::ProgramChanged), u"a process of uid 1000 that had started another program"},
        {testOrigin(78, 1000, "/bin/sh", Gap::ProgramChanged), u"/bin/sh (pid 78)"},
        {testOrigin(77, 1000, {}, Gap::Ended), u"a process of uid 1000 that had ended"},
        {testOrigin(77, 1000, {}), u"a process of uid 1000 that had ended"},
        {testOrigin({}, {}, {}, Gap::Ended), u"a process that had ended"},
        {testOrigin({}, {}, {}, Gap::Hidden), u"a process hidden by /proc"},
        // Whoever starts a program names it: line breaks, escapes, reordering and bytes that are
        // no UTF-8 all become "?", on one line.
        {testOrigin(9, 1000, "/tmp/x\ny\x1b[2J\xe2\x80\xaegpj.sh\xff\r"), u"/tmp/x?y?[2J?gpj.sh?? (pid 9)"},
        // A name that looks like a placeholder stays as it is.
        {testOrigin(9, 1000, "/tmp/%1%2"), u"/tmp/%1%2 (pid 9)"},
    };
    for (const auto& each : cases) {
        // On failure the executable prints as hex, since its bytes need not be valid UTF-8.
        EXPECT_EQ(originText(each.origin), QString::fromUtf16(each.text)) << each.origin.executable.toHex().constData();
    }
}

TEST(OriginText, TheLineNamesEveryOriginInOrderOrNothing)
{
    // An empty list gives a null string, not a bare "by".
    EXPECT_EQ(originLine({}), QString());
    // One "by" leads, and the origins follow in the given order, joined by ", ".
    EXPECT_EQ(originLine({testOrigin(10, 1000, "/usr/bin/touch"), testOrigin(11, 1000, "/usr/bin/curl")}),
              QStringLiteral("by /usr/bin/touch (pid 10), /usr/bin/curl (pid 11)"));
    EXPECT_EQ(originLine({otherUserOrigin(1001)}), QStringLiteral("by a process of uid 1001 (another user)"));
}

TEST(OriginText, TheCommandLineIsOnePrintableLine)
{
    const EventOrigin shell = testOrigin(5, 1000, "/usr/bin/sh");
    // With no arguments the line is empty; the executable path is not used instead.
    EXPECT_EQ(printableCommandLine(shell), QString());
    EXPECT_EQ(printableCommandLine(withArguments(shell, {"sh", "-c", "echo x > 'a\nb'", "\xff\xe2\x80\xae"})),
              QStringLiteral("sh -c echo x > 'a?b' ??"));
    // An empty argument still counts, as the program received it.
    EXPECT_EQ(printableCommandLine(withArguments(shell, {"touch", "", "f"})), QStringLiteral("touch  f"));
}
