#pragma once

#include <QString>
#include <QStringView>

/// Removes leading and trailing spaces (U+0020) only; tabs and other white space stay.
QString trimSpaces(QStringView text);

/// Lower-cases each UTF-16 code unit through the C library's wide-character mapping under
/// en_US.UTF-8 (C.UTF-8 when that locale is missing; glibc maps both alike).
QString lowerCase(QStringView text);

/// True when both texts are equal once lower-cased as by lowerCase(), without building copies.
bool equalsLowerCased(QStringView a, QStringView b);
