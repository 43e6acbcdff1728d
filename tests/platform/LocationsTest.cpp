/*
 * Tests Locations::linux(), which derives the rules, paths, settings and log file locations from
 * the XDG base-directory variables and the home folder. It also tests fillInHomeVariable, which
 * sets HOME from the password database when HOME is missing or empty. ScopedVariable changes one
 * environment variable for the length of a scope, so each test leaves the process environment as
 * it found it.
 */
#include "platform/Locations.h"

#include "tests/core/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

/// Gives an environment variable a value, or unsets it (no value), until the end of the scope;
/// then puts back what it was, so that later tests see the environment they started with.
class ScopedVariable {
public:
    // The saved value is an optional so that "unset" and "set to an empty string" are told apart
    // and restored exactly; qgetenv alone returns empty for both.
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : m_name(name)
        , m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedVariable() { set(m_saved); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    // nullopt unsets the variable; any value, even an empty QByteArray, sets it.
    void set(const std::optional<QByteArray>& value) const { value ? qputenv(m_name, *value) : qunsetenv(m_name); }

private:
    const char* const m_name;
    const std::optional<QByteArray> m_saved;
};

} // namespace

TEST(Locations, LinuxFollowsTheXdgBaseDirectories)
{
    const ScopedVariable dataHome("XDG_DATA_HOME", "/tmp/pw-data");
    // A relative XDG_CONFIG_HOME is passed over, so the settings file falls back to homeFolder +
    // ".config/", as the check on settingsFile expects.
    const ScopedVariable configHome("XDG_CONFIG_HOME", "relative/is/ignored");
    const Locations locations = Locations::linux();

    EXPECT_EQ(locations.rulesFile(), QStringLiteral("/tmp/pw-data/Pathwarden_rules.dat"));
    EXPECT_EQ(locations.watchPathsFile(), QStringLiteral("/tmp/pw-data/Pathwarden_paths.txt"));
    EXPECT_EQ(locations.settingsFile, locations.homeFolder + QStringLiteral(".config/com.qelvo.Pathwarden.conf"));
    EXPECT_EQ(locations.logFile(), locations.homeFolder + QStringLiteral("pathwarden_log.txt"));
    // The file paths above are built as homeFolder + name with no separator, which works only
    // because homeFolder ends in '/'.
    EXPECT_TRUE(locations.homeFolder.endsWith(u'/'));
}

TEST(Locations, WithoutHomeTheHomeFolderComesFromThePasswordDatabase)
{
    const passwd* const entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const QString expected = QFile::decodeName(entry->pw_dir);
    // Two passes: HOME unset, then HOME set to "". homeFolder is read before fillInHomeVariable
    // runs, so Locations must consult the password database itself in both passes.
    for (const bool empty : {false, true}) {
        const ScopedVariable home("HOME", empty ? std::optional(QByteArray("")) : std::nullopt);
        const QString homeFolder = Locations::linux().homeFolder;
        fillInHomeVariable();
        // A pw_dir of "/root" is expected as "/root/" in homeFolder, but as "/root" without the
        // slash in HOME.
        EXPECT_EQ(homeFolder, expected.endsWith(u'/') ? expected : expected + u'/') << empty;
        EXPECT_EQ(qEnvironmentVariable("HOME"), expected) << empty;
    }
}
