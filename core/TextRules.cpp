#include "core/TextRules.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

locale_t lowerCaseLocale()
{
    // Created once and never changed; reading it from several threads is safe.
    static const locale_t locale = [] {
        locale_t found = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(nullptr));
        if (found == locale_t(nullptr)) {
            found = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        }
        return found;
    }();
    return locale;
}

} // namespace

QString trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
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
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            result[i] = QChar(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit);
        } else if (locale != locale_t(nullptr)) {
            result[i] = QChar(static_cast<char16_t>(towlower_l(static_cast<wint_t>(unit), locale)));
        } else {
            result[i] = QChar(unit);
        }
    }
    return result;
}
