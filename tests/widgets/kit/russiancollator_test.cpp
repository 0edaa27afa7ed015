#include "widgets/kit/russiancollator.h"

#include <algorithm>
#include <clocale>

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The process locale must not matter: the C locale orders by code point, which would put Ё
// (U+0401) before every other capital Cyrillic letter.
TEST(RussianCollator, OrdersByTheRussianAlphabetIgnoringCaseWhateverTheProcessLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : { "C", "en_US.UTF-8", "" }) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        QStringList names = { QStringLiteral("Ёлкин"), QStringLiteral("ежов"), QStringLiteral("Егоров"),
            QStringLiteral("Яковлев"), QStringLiteral("абрамов") };
        std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return CompareRussianText(a, b) < 0; });
        EXPECT_EQ(names,
            QStringList({ QStringLiteral("абрамов"), QStringLiteral("Егоров"), QStringLiteral("ежов"),
                QStringLiteral("Ёлкин"), QStringLiteral("Яковлев") }));
        EXPECT_EQ(CompareRussianText(QStringLiteral("иванов"), QStringLiteral("ИВАНОВ")), 0);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
