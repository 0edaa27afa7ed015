/*
 * Shows the settings of the last automatic analysis and the quality of each lead in two grids that
 * take no input. The texts are computed from the study in the initializer list, before the body
 * builds the controls, and are then copied into the grids. The study is not consulted again
 * afterwards, so a later change to it does not reach an open window.
 */
#include "dialogs/analysis/analinfownd.h"

#include <QLabel>
#include <QPushButton>

#include "widgets/controls/bevelbox.h"
#include "dialogs/common/textgridview.h"
#include "foundation/appsettings.h"

TAnalInfoWnd::TAnalInfoWnd(const TResearch& study, TDateTime now, QWidget* parent)
    // Without an object name: the window opens centred every time, its place is not kept.
    : TFixedDialog(AppSettings(), QString(), QStringLiteral("Параметры анализа ЭКГ"), QSize(392, 238), parent)
    , Texts(AnalysisInfoTexts(study, now))
{
    auto* bevelBox = new TBevelBox(this);
    bevelBox->setGeometry(8, 8, 376, 190);
    // A titled grid of `rows` rows 14 pixels high. Disabled only to take no focus and no clicks:
    // the texts keep the active colours.
    const auto titledGrid = [bevelBox](const QString& title, int top, int rows) {
        auto* label = new QLabel(title, bevelBox);
        label->setGeometry(10, top, 356, 15);
        auto* grid = new TTextGridView(bevelBox);
        // The first grid ends at 10 + 18 + 6 * 14 = 112, leaving 8 pixels before the second title
        // at 120; the second ends at 120 + 18 + 3 * 14 = 180 inside the 190-pixel bevel. Adding a
        // row means moving what lies below.
        grid->setGeometry(10, top + 18, 356, rows * 14);
        grid->SetColumn0Width(124);
        grid->SetRowHeights(std::vector<int>(static_cast<std::size_t>(rows), 14));
        grid->setEnabled(false);
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
        grid->setPalette(pal);
        grid->setAttribute(Qt::WA_TransparentForMouseEvents);
        return grid;
    };
    auto* gridInfo = titledGrid(QStringLiteral("Последняя сессия автоматического анализа ЭКГ"), 10, 6);
    gridInfo->setObjectName(QStringLiteral("GridInfo"));
    auto* gridQual = titledGrid(QStringLiteral("Параметры качества записи ЭКГ"), 120, 3);
    gridQual->setObjectName(QStringLiteral("GridQual"));

    // Titles and values go to the grids as parallel lists, so entry i of both has to describe the
    // same row.
    QStringList infoTitles, infoValues, qualTitles, qualValues;
    for (std::size_t i = 0; i < Texts.Info.size(); ++i) {
        infoTitles << QString::fromUtf8(TAnalInfoTexts::InfoTitles[i]);
        infoValues << QString::fromStdString(Texts.Info[i]);
    }
    for (std::size_t i = 0; i < Texts.Qual.size(); ++i) {
        qualTitles << QString::fromUtf8(TAnalInfoTexts::QualTitles[i]);
        qualValues << QString::fromStdString(Texts.Qual[i]);
        // The dash is the mark AnalysisInfoTexts writes for an unused lead; the two strings have
        // to stay identical, or the row loses its grey.
        gridQual->SetRowGrey(static_cast<int>(i), Texts.Qual[i] == "—");
    }
    gridInfo->SetTexts(infoTitles, infoValues);
    gridQual->SetTexts(qualTitles, qualValues);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setGeometry(158, 206, 75, 25);
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(1); });

    restorePlacement();
}

TAnalInfoWnd::~TAnalInfoWnd() = default;
