#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The folders under the watch paths that could not be watched or read for lack of permission.
/// Each is kept, known by its parent's watch and its name, until its mode changes and it is
/// tried again: what is in it must not slip past the rules once it can be read.
class UnreadableFolders {
public:
    /// What a folder's contents are once it can be read.
    enum class Contents {
        /// It came into being while watched: everything in it is new.
        New,
        /// It was there before watching started: only entries changed after `firstFailureNs` are new.
        ChangedSinceFirstFailure,
        /// It is watched and was known before it became unreadable: compare with what was known.
        Known,
    };
    struct Folder {
        int parent = -1;
        std::string name;
        Contents contents = Contents::New;
        /// When it was first found unreadable, on the clock of file times (nanoseconds).
        qint64 firstFailureNs = 0;
        /// Its watch, for `Contents::Known`; -1 otherwise.
        int wd = -1;
        /// When it was found unreadable this time.
        std::chrono::steady_clock::time_point foundAt;
    };

    /// How long a folder stays unreadable before it is said: a script that makes a folder
    /// unreadable and opens it a moment later is no news for the user.
    static constexpr std::chrono::seconds SayAfter{2};

    /// Folder `name` in folder `parent` (the watch path itself, by its path, when `parent` is -1)
    /// cannot be read; `wd` is its watch, if it has one. A folder already kept keeps its first
    /// failure; `firstFailureNs` gives an earlier one (0: now).
    void add(int parent, std::string_view name, Contents contents, int wd = -1, qint64 firstFailureNs = 0);
    /// Takes out the kept folder `name` of folder `parent`, to be tried again.
    std::optional<Folder> take(int parent, std::string_view name);
    /// Takes out the kept folder watched under `wd`, to be tried again.
    std::optional<Folder> takeWatched(int wd);
    /// Folder `name` of folder `parent` went away.
    void forget(int parent, std::string_view name);
    /// Folder `parent` is no longer watched: nothing in it can be tried again.
    void forgetIn(int parent);

    std::size_t size() const { return m_folders.size(); }
    /// The first folder kept, for a warning (nullptr when none).
    const Folder* first() const { return m_folders.empty() ? nullptr : &m_folders.front(); }
    /// The number of folders to say at `now`, when more have stayed unreadable for `SayAfter` than
    /// were last said; said once per growth.
    std::optional<std::size_t> countToSay(std::chrono::steady_clock::time_point now);
    /// Whether folders wait to be said (`countToSay` may say something later).
    bool hasUnsaid() const { return m_folders.size() > m_said; }

    /// The clock of file times, in nanoseconds.
    static qint64 fileClockNs();

private:
    std::vector<Folder>::iterator find(int parent, std::string_view name);

    std::vector<Folder> m_folders;
    std::size_t m_said = 0;
};
