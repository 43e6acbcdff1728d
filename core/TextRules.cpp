/*
 * Trims spaces and lower-cases text one UTF-16 unit at a time. ASCII is handled directly, and
 * other units go through towlower_l in a UTF-8 C locale. Each unit maps to exactly one unit, so
 * lowered text keeps its length and positions. equalsLowerCased relies on that when it compares
 * unit by unit.
 */
#include "core/TextRules.h"

#include <cwctype>
#include <locale.h>

namespace {

locale_t lowerCaseLocale()
{
    // Created once and never changed; reading it from several threads is safe.
    static const locale_t locale = [] {
        // When neither locale exists, the result is null and lowerCaseUnit leaves every non-ASCII
        // unit unchanged.
        locale_t found = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(nullptr));
        if (found == locale_t(nullptr)) {
            found = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        }
        return found;
    }();
    return locale;
}

char16_t lowerCaseUnit(char16_t unit, locale_t locale)
{
    if (unit < 0x80) {
        // ASCII needs no locale: 'A' (0x41) plus 32 is 'a' (0x61).
        return unit >= u'A' && unit <= u'Z' ? unit + 32 : unit;
    }
    if (locale == locale_t(nullptr)) {
        return unit;
    }
    return static_cast<char16_t>(towlower_l(static_cast<wint_t>(unit), locale));
}

} // namespace

QString trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only U+0020 is trimmed; tabs and other whitespace stay.
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

QString lowerCase(QStringView text)
{
    const locale_t locale = lowerCaseLocale();
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        result[i] = QChar(lowerCaseUnit(text[i].unicode(), locale));
    }
    return result;
}

bool equalsLowerCased(QStringView a, QStringView b)
{
    // Lowering keeps the length, so texts of different lengths can never compare equal.
    if (a.size() != b.size()) {
        return false;
    }
    const locale_t locale = lowerCaseLocale();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowerCaseUnit(a[i].unicode(), locale) != lowerCaseUnit(b[i].unicode(), locale)) {
            return false;
        }
    }
    return true;
}
