// Fuzzes pattern matching with a user's pattern and an event path: no crash, no hang, bounded
// memory, and the caching matcher answers as the one that compiles afresh for every test.

#include "core/RuleMatcher.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fuzzer/FuzzedDataProvider.h>
#include <pcre2.h>

namespace {

/// Text from fuzzed bytes: mostly UTF-8, sometimes raw UTF-16 units, which may hold unpaired
/// surrogates as a QString can.
QString textFrom(FuzzedDataProvider& provider, bool utf16, std::size_t maxLength)
{
    const std::string bytes = provider.ConsumeRandomLengthString(maxLength);
    if (utf16) {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2));
    }
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

/// True when the interpreter, with the matcher's limits, gives up on `pattern` over `path`
/// instead of answering: only then may the JIT of a cached expression answer otherwise.
bool interpreterGivesUp(const QString& pattern, const QString& path)
{
    const QByteArray expression = patternToExpression(pattern).toUtf8();
    const QByteArray subject = path.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.constData()), expression.size(),
                                     PatternCompileOptions, &error, &offset, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    pcre2_set_match_limit(context, PatternMatchLimit);
    pcre2_set_heap_limit(context, PatternHeapLimitKiB);
    const int result = code ? pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()), subject.size(), 0,
                                          PCRE2_NO_UTF_CHECK, data, context)
                            : PCRE2_ERROR_NOMATCH;
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_code_free(code);
    return result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_DEPTHLIMIT;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One matcher for the whole run, as the program keeps one: its cache fills, is reused and is
    // cleared across inputs. LLVMFuzzerTestOneInput has no other place to keep it.
    static RuleMatcher cached(RuleMatcher::Caching::CachePatterns);
    RuleMatcher compiling(RuleMatcher::Caching::CompileEveryTime);

    // The first byte chooses the encoding, so the seed files read as they are: a NUL, the
    // pattern, a backslash and LF, then the path.
    if (size == 0) {
        return 0;
    }
    const bool utf16 = (data[0] & 1) != 0;
    FuzzedDataProvider provider(data + 1, size - 1);
    const QString pattern = textFrom(provider, utf16, 8192);
    const QString path = textFrom(provider, utf16, 8192);

    const QString expression = patternToExpression(pattern);
    check(expression.startsWith(u'^') && expression.endsWith(u'$'), "the expression is anchored");

    const bool matches = compiling.patternMatches(pattern, path);
    const bool cachedMatches = cached.patternMatches(pattern, path);
    check(cachedMatches == matches || (cachedMatches && interpreterGivesUp(pattern, path)),
          "the cached matcher agrees, unless the uncached one gave up");
    check(cached.patternMatches(pattern, path) == cachedMatches, "the cached expression answers alike when reused");

    // "*" is any run and "?" exactly one character, whatever the characters are (line feeds too).
    check(compiling.patternMatches(QStringLiteral("*"), path), "\"*\" matches every path");
    const QString oneMarkPerCharacter(qsizetype(QString::fromUtf8(path.toUtf8()).toUcs4().size()), u'?');
    check(compiling.patternMatches(oneMarkPerCharacter, path), "one \"?\" per character matches");
    check(!compiling.patternMatches(oneMarkPerCharacter + u'?', path), "one \"?\" too many never matches");

    const QString candidate = extensionCandidate(path);
    check(candidate.isEmpty() || (candidate.startsWith(u'.') && candidate.size() > 1),
          "a candidate is a dot and a name");
    check(!candidate.contains(u'/') && !candidate.contains(u' '), "a candidate stays inside the last name");
    // An extension holding a "," cannot be listed, as the list is split at commas.
    if (!candidate.isEmpty() && !candidate.contains(u',')) {
        check(extensionMatches(candidate, path), "a path's own extension matches");
    }
    const Rule rule{pattern, QStringLiteral("Created"), {}, {}, {}, QStringLiteral("Log Event"), {}};
    check(cached.ruleMatches(rule, path, EventKind::Created) == cachedMatches, "the rule matches as its pattern does");
    check(!cached.ruleMatches(rule, path, EventKind::Deleted), "another trigger never matches");
    return 0;
}
