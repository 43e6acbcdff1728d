#include "core/RuleMatcher.h"

#include "core/TextRules.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Patterns come from the rules, which the user edits; the cache is cleared when it outgrows
// any plausible rule set.
constexpr std::size_t MaxCachedPatterns = 256;

bool isJitCompiled(const pcre2_code* code)
{
    size_t jitSize = 0;
    return pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize > 0;
}

} // namespace

const uint32_t PatternCompileOptions =
    PCRE2_CASELESS | PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;

QString patternToExpression(QStringView pattern)
{
    QString expression = pattern.toString();
    expression.replace(u'.', QStringLiteral("\\."));
    expression.replace(u'*', QStringLiteral(".*"));
    expression.replace(u'?', u'.');
    return u'^' + expression + u'$';
}

QString extensionCandidate(QStringView path)
{
    for (qsizetype i = path.size() - 1; i >= 1; --i) {
        const QChar c = path[i];
        if (c == u' ' || c == u'/') {
            return {};
        }
        if (c != u'.') {
            continue;
        }
        const QChar before = path[i - 1];
        if (before == u'/' || before == u'\\') {
            return {};
        }
        QStringView extension = path.sliced(i + 1);
        const qsizetype quote = extension.indexOf(u'"');
        if (quote >= 0) {
            extension = extension.first(quote);
        }
        return extension.isEmpty() ? QString() : u'.' + lowerCase(extension);
    }
    return {};
}

bool triggerMatches(const QString& trigger, EventKind kind)
{
    return equalsLowerCased(trigger, eventKindName(kind));
}

bool extensionMatches(const QString& extensions, QStringView path)
{
    if (extensions.isEmpty()) {
        return true;
    }
    const QString candidate = extensionCandidate(path);
    for (const QStringView item : QStringView(extensions).split(u',')) {
        if (trimSpaces(lowerCase(item)) == candidate) {
            return true;
        }
    }
    return false;
}

void RuleMatcher::CodeDeleter::operator()(pcre2_code* code) const
{
    pcre2_code_free(code);
}

void RuleMatcher::MatchContextDeleter::operator()(pcre2_match_context* context) const
{
    pcre2_match_context_free(context);
}

void RuleMatcher::MatchDataDeleter::operator()(pcre2_match_data* data) const
{
    pcre2_match_data_free(data);
}

RuleMatcher::RuleMatcher(Caching caching)
    : m_caching(caching)
    , m_matchContext(pcre2_match_context_create(nullptr))
    , m_matchData(pcre2_match_data_create(1, nullptr))
{
    if (m_matchContext) {
        pcre2_set_match_limit(m_matchContext.get(), PatternMatchLimit);
        pcre2_set_heap_limit(m_matchContext.get(), PatternHeapLimitKiB);
    }
}

RuleMatcher::~RuleMatcher() = default;

bool RuleMatcher::ruleMatches(const Rule& rule, const QString& path, EventKind kind)
{
    // The three tests have no side effects, so the cheapest runs first: most rules fail on the
    // trigger without running their expression.
    return triggerMatches(rule.trigger, kind) && patternMatches(rule.filePattern, path) &&
           extensionMatches(rule.extensions, path);
}

bool RuleMatcher::patternMatches(const QString& pattern, const QString& path)
{
    if (m_caching == Caching::CompileEveryTime) {
        const Code code = compile(pattern, /*forReuse=*/false);
        return run(code.get(), path);
    }
    return run(cachedCode(pattern), path);
}

const pcre2_code* RuleMatcher::cachedCode(const QString& pattern)
{
    // Fast path: the rules hand over the same string buffers event after event. The entry keeps
    // its buffer alive, so an address cannot be reused for another text while it is cached.
    const auto byBuffer = m_codeByBuffer.find(pattern.constData());
    if (byBuffer != m_codeByBuffer.end()) {
        return byBuffer->second.code;
    }
    if (m_cache.size() >= MaxCachedPatterns || m_codeByBuffer.size() >= MaxCachedPatterns) {
        m_codeByBuffer.clear();
        m_cache.clear();
    }
    auto byText = m_cache.find(pattern);
    if (byText == m_cache.end()) {
        byText = m_cache.emplace(pattern, compile(pattern, /*forReuse=*/true)).first;
    }
    const pcre2_code* code = byText->second.get();
    m_codeByBuffer.emplace(pattern.constData(), BufferEntry{pattern, code});
    return code;
}

QString patternCompileError(QStringView pattern)
{
    const QByteArray expression = patternToExpression(pattern).toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* const code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.constData()), expression.size(),
                                           PatternCompileOptions, &errorCode, &errorOffset, nullptr);
    if (code) {
        pcre2_code_free(code);
        return {};
    }
    PCRE2_UCHAR message[256] = {};
    pcre2_get_error_message(errorCode, message, sizeof message);
    return QString::fromUtf8(reinterpret_cast<const char*>(message));
}

RuleMatcher::Code RuleMatcher::compile(const QString& pattern, bool forReuse)
{
    const QByteArray expression = patternToExpression(pattern).toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.constData()), expression.size(),
                            PatternCompileOptions, &errorCode, &errorOffset, nullptr));
    if (code && forReuse) {
        // JIT costs more than one match saves, so only cached expressions get it. It is an
        // optimisation only: without it the interpreter gives the same answers.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    }
    return code;
}

bool RuleMatcher::run(const pcre2_code* code, const QString& path)
{
    if (!code || !m_matchData) {
        return false;
    }
    // Every rule is tested against the same path in turn: convert it once.
    if (path != m_subjectPath) {
        m_subjectPath = path;
        m_subject = path.toUtf8();
    }
    const QByteArray& subject = m_subject;
    const auto match = [&](uint32_t options) {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()), subject.size(), 0,
                           PCRE2_NO_UTF_CHECK | options, m_matchData.get(), m_matchContext.get());
    };
    int result = match(0);
    // The JIT's small stack and its own way of counting the match limit must not change the
    // answer: when it gives up, the interpreter decides, as it does for an uncached expression.
    if (result < 0 && result != PCRE2_ERROR_NOMATCH && isJitCompiled(code)) {
        result = match(PCRE2_NO_JIT);
    }
    return result >= 0;
}
