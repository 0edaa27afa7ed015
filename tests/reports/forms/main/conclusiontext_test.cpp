#include "reports/forms/main/conclusiontext.h"

#include <gtest/gtest.h>

#include "gui/report/reporttext.h"

namespace {

struct Measured
{
    gui::TextMeasure measure { 300 };
    QFont font = gui::MakeReportFont(gui::ReportFont {}, 300);
    double width(const QString& text) const { return measure.Width(font, text); }
};

QStringList cut(const Measured& m, const QString& text, double width)
{
    QStringList lines;
    for (int position = 0; position < text.size();) {
        const int before = position;
        const QString line = NextTextLine(text, position, m.font, width, m.measure);
        EXPECT_GT(position, before); // always moves on
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

TEST(ConclusionText, LinesAreCutAfterTheLastDelimiterAndNothingIsLostOrRepeated)
{
    const Measured m;
    const QString first = QStringLiteral("Синусовый ритм. ");
    const QString text = first + QStringLiteral("Единичные экстрасистолы.");
    // Room for the first sentence and part of the next word.
    const double width = m.width(first + QStringLiteral("Еди"));
    int position = 0;
    EXPECT_EQ(NextTextLine(text, position, m.font, width, m.measure), first);
    EXPECT_EQ(position, first.size());
    EXPECT_EQ(NextTextLine(text, position, m.font, 10000, m.measure), QStringLiteral("Единичные экстрасистолы."));
    EXPECT_EQ(position, text.size());

    // Trailing blanks take no room on the line; a line feed ends a line and stays in it.
    const QString spaced = QStringLiteral("Ритм синусовый,    паузы нет\nЗаключение");
    position = 0;
    const QString line
        = NextTextLine(spaced, position, m.font, m.width(QStringLiteral("Ритм синусовый,  п")), m.measure);
    EXPECT_EQ(line, QStringLiteral("Ритм синусовый,    "));
    EXPECT_EQ(spaced.mid(position), QStringLiteral("паузы нет\nЗаключение"));
    EXPECT_EQ(NextTextLine(spaced, position, m.font, 10000, m.measure), QStringLiteral("паузы нет\n"));
    EXPECT_EQ(NextTextLine(spaced, position, m.font, 10000, m.measure), QStringLiteral("Заключение"));

    // A blank rest gives nothing and ends the text; a word wider than the line is cut inside.
    position = 0;
    EXPECT_EQ(NextTextLine(QStringLiteral("   \n  "), position, m.font, 100, m.measure), QString());
    EXPECT_EQ(position, 6);
    position = 0;
    const QString word = QStringLiteral("Экстрасистолия");
    const QString part = NextTextLine(word, position, m.font, m.width(QStringLiteral("Экстра")), m.measure);
    EXPECT_TRUE(word.startsWith(part));
    EXPECT_LT(m.width(part), m.width(QStringLiteral("Экстра")));

    // A long conclusion cut into lines: every line fits, and the lines give the text back.
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("Эпизод %1: желудочковая тахикардия, ЧСС до 150 уд/мин. ").arg(i + 1);
    const double narrow = m.width(QStringLiteral("Эпизод 1: желудочковая тахикардия, ЧСС"));
    const QStringList lines = cut(m, longText, narrow);
    EXPECT_GT(lines.size(), 60);
    for (const QString& l : lines)
        EXPECT_LT(m.width(l), narrow) << l.toStdString();
    EXPECT_EQ(lines.join(QString()), longText);
}

TEST(ConclusionText, SignaturesAreOneCentredLineWhenTheyFitElseABlockAtTheRightEdge)
{
    const Measured m;
    const QString doctor = QStringLiteral("Лечащий врач _____________ Иванов И. И.");
    const QString diagnost = QStringLiteral("Врач-диагност _____________ Петров П. П.");
    const QString joined = doctor + QString(8, QLatin1Char(' ')) + diagnost;
    const auto layout = [&](double width, bool assistant = false) {
        return LayoutSignatures(true, true, assistant, QStringLiteral("Иванов И. И."), QStringLiteral("Петров П. П."),
            QStringLiteral("Сидоров С. С."), m.font, width, m.measure);
    };
    const TSignatureLayout wide = layout(m.width(joined) + 1);
    EXPECT_TRUE(wide.Centred);
    EXPECT_EQ(wide.Lines, QStringList { joined });

    const double width = m.width(joined) - 1;
    const TSignatureLayout narrow = layout(width);
    EXPECT_FALSE(narrow.Centred);
    EXPECT_EQ(narrow.Lines, (QStringList { doctor, diagnost }));
    EXPECT_DOUBLE_EQ(narrow.Width, std::max(m.width(doctor), m.width(diagnost)));
    EXPECT_DOUBLE_EQ(narrow.Left + narrow.Width, width); // the block ends at the memo's right edge

    // The assistant's underline starts further right; a block wider than the memo starts at 11.
    const TSignatureLayout three = layout(m.width(diagnost), true);
    ASSERT_EQ(three.Lines.size(), 3);
    EXPECT_EQ(three.Lines[2], QStringLiteral("Ассистент         _____________ Сидоров С. С."));
    EXPECT_DOUBLE_EQ(three.Left, 11);
    EXPECT_DOUBLE_EQ(three.Width, m.width(diagnost));

    EXPECT_TRUE(LayoutSignatures(false, false, false, QString(), QString(), QString(), m.font, 1000, m.measure)
                    .Lines.isEmpty());
}

} // namespace
