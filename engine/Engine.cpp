/*
 * Ties the rules and watch paths to their files, the event pipeline and the journal. The
 * constructor wires the classifier, the file event handler and the watcher to the lists the engine
 * owns, and the engine itself serves as the watcher's status view. Warnings and origin states go
 * to the journal first and then to the window's view when one is set; watch states and clearing go
 * only to the view. Reloading reads into fresh lists and replaces a list in use only when its file
 * was read whole.
 */
#include "engine/Engine.h"

#include "core/EventLine.h"
#include "engine/OriginStateText.h"
#include "engine/WarningKeyword.h"
#include "engine/WatchWarningText.h"
#include "watch/Watcher.h"

// Members are built in declaration order, so m_services, m_rules, m_watchPaths and m_matcher exist
// before the handler and the watcher take references to them; the watcher receives the engine
// through its private WatchStatusView base.
Engine::Engine(const Locations& locations, EngineServices services, ActionRunner& actions, ListFiles::Writes writes)
    : m_locations(locations)
    , m_services(std::move(services))
    , m_listFiles(locations, writes)
    , m_classifier(m_services.clock)
    , m_fileEvents(m_rules, m_matcher, actions)
    , m_matchJournal(m_services.journal)
    , m_watcher(std::make_unique<Watcher>(m_watchPaths, m_classifier, m_fileEvents, m_services.modalTracker,
                                          static_cast<WatchStatusView&>(*this), m_services.eventSources))
{
    m_fileEvents.addMatchListener(m_matchJournal);
}

Engine::~Engine() = default;

void Engine::loadLists()
{
    m_listFiles.loadRules(m_rules);
    m_listFiles.loadWatchPaths(m_watchPaths);
    journalKeptFiles();
}

QStringList Engine::reloadLists()
{
    // Read into fresh lists: a file that went away gives the defaults, as at start. A file that
    // is there but cannot be read whole (a deployment that left it unreadable) must not turn
    // the rules in use into the defaults: the lists read before stay.
    QStringList notices;
    RuleList rules;
    m_listFiles.loadRules(rules);
    if (m_listFiles.keepsRulesFile()) {
        notices.append(keptOnReload(WarningKeyword::RulesFileKept, QStringLiteral("rules"), m_locations.rulesFile()));
    } else {
        m_rules = std::move(rules);
    }
    WatchPathList paths;
    m_listFiles.loadWatchPaths(paths);
    if (m_listFiles.keepsWatchPathsFile()) {
        notices.append(keptOnReload(WarningKeyword::WatchPathsFileKept, QStringLiteral("watch paths"),
                                    m_locations.watchPathsFile()));
    } else if (paths != m_watchPaths) {
        m_watchPaths = std::move(paths);
        m_watcher->restartIfWatching();
    }
    return notices;
}

QString Engine::keptOnReload(const char* keyword, const QString& list, const QString& path)
{
    // %1 fills both places, e.g. "The rules file P could not be read whole: the rules read before
    // stay in use."
    const QString text = QStringLiteral("The %1 file %2 could not be read whole: the %1 read before stay in use.")
                             .arg(list, printablePath(path));
    journalWarning(m_services.journal, keyword, text);
    return text;
}

void Engine::saveLists()
{
    m_listFiles.saveRules(m_rules);
    m_listFiles.saveWatchPaths(m_watchPaths);
}

void Engine::journalKeptFiles()
{
    if (m_listFiles.keepsRulesFile()) {
        journalWarning(m_services.journal, WarningKeyword::RulesFileKept, m_listFiles.rulesNotice());
    }
    if (m_listFiles.keepsWatchPathsFile()) {
        journalWarning(m_services.journal, WarningKeyword::WatchPathsFileKept, m_listFiles.watchPathsNotice());
    }
}

void Engine::showWatchState(WatchState state)
{
    if (m_view) {
        m_view->showWatchState(state);
    }
}

void Engine::showWarning(const WatchWarning& warning)
{
    journalWarning(m_services.journal, watchWarningKeyword(warning), watchWarningText(warning));
    if (m_view) {
        m_view->showWarning(warning);
    }
}

void Engine::showOriginState(const OriginState& state)
{
    const QString text = originStateText(state);
    if (const char* keyword = originStateKeyword(state)) {
        journalWarning(m_services.journal, keyword, text);
    } else {
        // The helper's acceptance has no keyword, so it is sent at info priority with only a
        // MESSAGE field and no PATHWARDEN_WARNING.
        m_services.journal.send(JournalPriority::Info, {"MESSAGE=" + text.toUtf8()});
    }
    if (m_view) {
        m_view->showOriginState(state);
    }
}

void Engine::clearWarning()
{
    if (m_view) {
        m_view->clearWarning();
    }
}
