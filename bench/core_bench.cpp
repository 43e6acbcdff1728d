// Events per second through classification and rule matching with 24 rules: the program's walk
// (cheapest test first, compiled expressions cached by pattern) next to the plain walk (every
// expression compiled afresh for every test, pattern first).
#include "core/EventClassifier.h"
#include "core/FileEventHandler.h"
#include "core/RulesFile.h"

#include <benchmark/benchmark.h>

namespace {

// Counts instead of acting, so the benchmark measures classification and matching, not the
// actions; the action count feeds the per-batch counter.
class CountingActions final : public ActionRunner {
public:
    void runAction(const RuleMatch&, const FileEvent&) override { ++actions; }
    void recordMatchedEvent(const FileEvent&) override { ++listed; }
    qint64 actions = 0;
    qint64 listed = 0;
};

// Returns one fixed instant on every call, so runs do not depend on the wall clock.
class FixedClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }

private:
    const QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
};

// Builds a rule from four text fields; every other Rule field keeps its default.
Rule rule(const char* pattern, const char* trigger, const char* extensions, const char* action)
{
    return Rule{.filePattern = QString::fromUtf8(pattern),
                .trigger = QString::fromUtf8(trigger),
                .extensions = QString::fromUtf8(extensions),
                .action = QString::fromUtf8(action)};
}

/// The six defaults and 18 rules of the kind users write.
RuleList benchmarkRules()
{
    // The default rules are built from these locations, with the user-data sound set to a fixed
    // path.
    Locations locations = Locations::linux();
    locations.defaultRules.userDataSound = QStringLiteral("/usr/share/pathwarden/alert.aiff");
    RuleList rules = defaultRules(locations);
    // Eighteen user rules on top of the defaults, mixing wildcard patterns, triggers, extension
    // lists and four of the actions.
    rules += {
        rule("/home/*/.ssh/*", "Modified", "", "Display Alert"),
        rule("/home/*/.ssh/authorized_keys", "Created", "", "Display Alert"),
        rule("/home/*/.bashrc", "Modified", "", "Log Event"),
        rule("/home/*/.profile", "Modified", "", "Log Event"),
        rule("/home/*/.config/systemd/user/*.service", "Created", ".service", "Display Alert"),
        rule("/etc/cron.d/*", "Created", "", "Display Alert"),
        rule("/home/*/Downloads/*", "Deleted", ".deb,.zip", "Log Event"),
        rule("/home/*/Documents/*", "Deleted", ".pdf,.odt,.docx,.xlsx", "Log Event"),
        rule("/home/*/Documents/Taxes/*", "Modified", "", "Play Sound"),
        rule("/home/*/Pictures/*", "Created", ".png,.jpg,.jpeg,.heic", "Log Event"),
        rule("/home/*/Desktop/*", "Created", "", "Flash Screen"),
        rule("/home/*/bin/*", "Created", "", "Display Alert"),
        rule("/usr/local/bin/*", "Created", "", "Display Alert"),
        rule("/tmp/*.sh", "Created", ".sh", "Log Event"),
        rule("/home/*/.mozilla/firefox/*/extensions/*", "Created", ".xpi", "Display Alert"),
        rule("/media/*", "Volume Unmounted", "", "Log Event"),
        rule("/home/*/Projects/*/.git/hooks/*", "Created", "", "Display Alert"),
        rule("/home/*/Music/*.m?a", "Renamed", "", "Log Event"),
    };
    return rules;
}

/// A day's mix of activity under a home folder: editors saving, caches churning, downloads,
/// renames and moves to the Trash.
RawBatch benchmarkBatch()
{
    // Eighteen path and flag pairs, including same-path records in a row (a cache entry or swap
    // file created and then deleted) and rename pairs.
    const std::pair<const char*, quint32> activity[] = {
        {"/home/ann/.cache/mozilla/firefox/abc.default/cache2/entries/3F2A9C",
         RecordFlag::Created | RecordFlag::ContentModified},
        {"/home/ann/.cache/mozilla/firefox/abc.default/cache2/entries/3F2A9C", RecordFlag::Deleted},
        {"/home/ann/Downloads/setup.deb", RecordFlag::Created | RecordFlag::ContentModified},
        {"/home/ann/Downloads/report (1).pdf", RecordFlag::Created},
        {"/home/ann/Documents/notes/todo.txt", RecordFlag::ContentModified},
        {"/home/ann/Documents/notes/.todo.txt.swp", RecordFlag::Created | RecordFlag::ContentModified},
        {"/home/ann/Documents/notes/.todo.txt.swp", RecordFlag::Deleted},
        {"/home/ann/Documents/draft.odt", RecordFlag::Renamed},
        {"/home/ann/.local/share/Trash/files/draft.odt", RecordFlag::Renamed},
        {"/home/ann/Projects/app/src/main.cpp", RecordFlag::Renamed},
        {"/home/ann/Projects/app/src/main.cpp~", RecordFlag::Renamed},
        {"/home/ann/Projects/app/build/CMakeFiles/app.dir/main.cpp.o",
         RecordFlag::Created | RecordFlag::ContentModified},
        {"/home/ann/.config/autostart/updater.desktop", RecordFlag::Created},
        {"/home/ann/.local/share/recently-used.xbel", RecordFlag::ContentModified},
        {"/home/ann/Pictures/Screenshot from 2026-12-12 10-00-00.png",
         RecordFlag::Created | RecordFlag::ContentModified},
        {"/home/ann/.ssh/known_hosts", RecordFlag::AttributesChanged},
        {"/media/ann/Backup", RecordFlag::Mounted},
        {"/home/ann/Music/song.m4a", RecordFlag::OwnerChanged},
    };
    RawBatch batch;
    // 56 rounds of the 18 records make a batch of 1008 raw records, each with a default third
    // field.
    for (int round = 0; round < 56; ++round) {
        for (const auto& [path, flags] : activity) {
            batch.push_back(RawRecord{QByteArray(path), flags, {}});
        }
    }
    return batch;
}

/// The plain walk: for every rule, compile its expression, match the path,
/// and only then test the trigger and the extensions.
class LiteralHandler final : public FileEventSink {
public:
    LiteralHandler(const RuleList& rules, ActionRunner& actions)
        : m_rules(rules)
        , m_actions(actions)
    {
    }

    void handleFileEvent(const FileEvent& event) override
    {
        bool matched = false;
        // Every rule is tried, and each match runs its action with the rule's one-based position.
        for (qsizetype i = 0; i < m_rules.size(); ++i) {
            const Rule& rule = m_rules.at(i);
            // Pattern first, as the plain walk does, so every rule pays for compiling and matching
            // its expression even when the trigger or extensions would have rejected the event.
            if (m_matcher.patternMatches(rule.filePattern, event.path) && triggerMatches(rule.trigger, event.kind) &&
                extensionMatches(rule.extensions, event.path)) {
                matched = true;
                m_actions.runAction({rule, int(i + 1)}, event);
            }
        }
        // Listed once per event, however many rules matched.
        if (matched) {
            m_actions.recordMatchedEvent(event);
        }
    }

private:
    const RuleList& m_rules;
    ActionRunner& m_actions;
    // Caching is off: the expression is compiled afresh for every test.
    RuleMatcher m_matcher{RuleMatcher::Caching::CompileEveryTime};
};

enum class Walk { Program, Literal };

void classifyAndMatch(benchmark::State& state, Walk walk)
{
    const RuleList rules = benchmarkRules();
    const RawBatch batch = benchmarkBatch();
    FixedClock clock;
    CountingActions actions;
    RuleMatcher matcher;
    // Both handlers share the one counting runner; only the one chosen below is fed.
    FileEventHandler programHandler(rules, matcher, actions);
    LiteralHandler literalHandler(rules, actions);
    // The cast gives both arms of the conditional the same type.
    FileEventSink& handler = walk == Walk::Program ? static_cast<FileEventSink&>(programHandler) : literalHandler;
    EventClassifier classifier(clock);
    for (auto _ : state) {
        // The same batch is classified on every iteration; only this loop is timed.
        classifier.classifyBatch(batch, handler);
    }
    // Items are raw records: 1008 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
    // Actions summed over all iterations and divided by their count gives the average actions per
    // batch; comparing the two runs shows whether both walks ran the same actions.
    state.counters["actions_per_batch"] =
        benchmark::Counter(static_cast<double>(actions.actions) / static_cast<double>(state.iterations()));
}

// The program's walk, through FileEventHandler.
void BM_ClassifyAndMatchCached(benchmark::State& state)
{
    classifyAndMatch(state, Walk::Program);
}

// The plain walk, through LiteralHandler, as the baseline.
void BM_ClassifyAndMatchCompilingEveryTest(benchmark::State& state)
{
    classifyAndMatch(state, Walk::Literal);
}

} // namespace

// Reported in milliseconds per iteration, one batch each.
BENCHMARK(BM_ClassifyAndMatchCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifyAndMatchCompilingEveryTest)->Unit(benchmark::kMillisecond);
// Supplies main, which runs the registered benchmarks.
BENCHMARK_MAIN();
