#include "engine/Engine.h"

#include "engine/WarningKeyword.h"
#include "engine/WatchWarningText.h"
#include "watch/Watcher.h"

Engine::Engine(const Locations& locations, EngineServices services, ActionRunner& actions, ListFiles::Writes writes)
    : m_locations(locations)
    , m_services(std::move(services))
    , m_listFiles(locations, writes)
    , m_classifier(m_services.clock, locations.trashMarkers)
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

void Engine::reloadLists()
{
    // Read into fresh lists: a file that went away gives the defaults, as at start.
    RuleList rules;
    WatchPathList paths;
    m_listFiles.loadRules(rules);
    m_listFiles.loadWatchPaths(paths);
    m_rules = std::move(rules);
    const bool pathsChanged = paths != m_watchPaths;
    m_watchPaths = std::move(paths);
    journalKeptFiles();
    if (pathsChanged) {
        m_watcher->restartIfWatching();
    }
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

void Engine::clearWarning()
{
    if (m_view) {
        m_view->clearWarning();
    }
}
