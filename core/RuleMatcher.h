#pragma once

#include "core/EventKind.h"
#include "core/Rule.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

/// Bounds the backtracking of one match, so that a pathological user pattern such as "(a*)*b"
/// costs milliseconds and counts as no match instead of freezing the program. Ordinary patterns
/// over real paths stay far below it.
inline constexpr uint32_t PatternMatchLimit = 1'000'000;

/// Bounds the memory of one match, in KiB. Backtracking frames grow with the pattern's groups
/// and the path's length: thousands of groups could take a gigabyte and a second per event.
/// Ordinary patterns over the longest paths need a small part of it.
inline constexpr uint32_t PatternHeapLimitKiB = 16 * 1024;

/// How every pattern's expression is compiled (PCRE2 option bits): caseless UTF-8, "." matching
/// a line feed too and "$" only at the very end, so that "*" and "?" cover every character and a
/// file name holding a line feed cannot slip past a rule.
extern const uint32_t PatternCompileOptions;

/// The regular expression for a path pattern: "." literal, "*" any run, "?" one character,
/// anchored at both ends. Other characters keep their meaning as expression syntax.
QString patternToExpression(QStringView pattern);

/// Why the expression for `pattern` does not compile, in PCRE2's words; empty when it compiles.
QString patternCompileError(QStringView pattern);

/// The extension candidate of a path: "." plus the lower-cased extension, or empty when the
/// path has none (a leading-dot name, a space or "/" met first, or a name ending in ".").
QString extensionCandidate(QStringView path);

/// Decides whether a rule matches an event. Compiled expressions are cached by pattern text,
/// which gives the same answers as compiling afresh for every test, only faster; except that
/// where the uncached match runs past a limit, the cached (JIT) one may still find the match.
class RuleMatcher {
public:
    enum class Caching { CachePatterns, CompileEveryTime };

    explicit RuleMatcher(Caching caching = Caching::CachePatterns);
    ~RuleMatcher();
    RuleMatcher(const RuleMatcher&) = delete;
    RuleMatcher& operator=(const RuleMatcher&) = delete;

    /// True when the pattern matches the whole path (ignoring case), the trigger names the kind
    /// (ignoring case), and the path's extension is listed (or no extension is listed). A
    /// pattern that does not compile, or whose match runs past the match limit, never matches.
    bool ruleMatches(const Rule& rule, const QString& path, EventKind kind);

    /// True when the compiled expression for `pattern` matches the whole `path`.
    bool patternMatches(const QString& pattern, const QString& path);

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_8* code) const;
    };
    struct MatchContextDeleter {
        void operator()(pcre2_real_match_context_8* context) const;
    };
    struct MatchDataDeleter {
        void operator()(pcre2_real_match_data_8* data) const;
    };
    using Code = std::unique_ptr<pcre2_real_code_8, CodeDeleter>;

    /// The compiled expression for a pattern, or null when it does not compile.
    static Code compile(const QString& pattern, bool forReuse);
    /// The cached compiled expression for a pattern, compiling it on first use.
    const pcre2_real_code_8* cachedCode(const QString& pattern);
    /// Runs an expression on the whole path; false for a null expression.
    bool run(const pcre2_real_code_8* code, const QString& path);

    struct BufferEntry {
        QString pattern;
        const pcre2_real_code_8* code;
    };

    const Caching m_caching;
    std::unordered_map<QString, Code> m_cache;
    std::unordered_map<const QChar*, BufferEntry> m_codeByBuffer;
    std::unique_ptr<pcre2_real_match_context_8, MatchContextDeleter> m_matchContext;
    std::unique_ptr<pcre2_real_match_data_8, MatchDataDeleter> m_matchData;
    QString m_subjectPath;
    QByteArray m_subject;
};

/// Whether the trigger names the kind, ignoring case.
bool triggerMatches(const QString& trigger, EventKind kind);

/// Whether the path's extension is in the rule's extension list (always true for an empty list).
bool extensionMatches(const QString& extensions, QStringView path);
