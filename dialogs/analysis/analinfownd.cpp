#include "dialogs/analysis/analinfownd.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "widgets/controls/bevelbox.h"
#include "widgets/controls/fontdefence.h"
#include "widgets/kit/formsetup.h"
#include "dialogs/common/textgridview.h"
#include "foundation/appsettings.h"
#include "widgets/kit/controlutils.h"
#include "widgets/kit/placement.h"

TAnalInfoWnd::TAnalInfoWnd(const TResearch& study, TDateTime now, QWidget* parent)
    : QDialog(parent)
    , Texts(AnalysisInfoTexts(study, now))
{
    m_fontDefence = SetUpFixedDialog(*this, QStringLiteral("Параметры анализа ЭКГ"));
    setFixedSize(392, 238);

    BevelBox = new TBevelBox(this);
    BevelBox->setGeometry(8, 8, 376, 190);
    LabelInfo = new QLabel(QStringLiteral("Последняя сессия автоматического анализа ЭКГ"), BevelBox);
    LabelInfo->setGeometry(10, 10, 356, 15);
    GridInfo = new TTextGridView(BevelBox);
    GridInfo->setGeometry(10, 28, 356, 6 * 14);
    GridInfo->SetColumn0Width(124);
    GridInfo->SetRowHeights(std::vector<int>(6, 14));
    GridInfo->setEnabled(false);
    LabelQual = new QLabel(QStringLiteral("Параметры качества записи ЭКГ"), BevelBox);
    LabelQual->setGeometry(10, 120, 356, 15);
    GridQual = new TTextGridView(BevelBox);
    GridQual->setGeometry(10, 138, 356, 3 * 14);
    GridQual->SetColumn0Width(124);
    GridQual->SetRowHeights(std::vector<int>(3, 14));
    GridQual->setEnabled(false);
    // Disabled only to take no focus and no clicks: the texts keep the active colours.
    for (TTextGridView* grid : { GridInfo, GridQual }) {
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
        grid->setPalette(pal);
        grid->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QStringList infoTitles, infoValues, qualTitles, qualValues;
    for (std::size_t i = 0; i < Texts.Info.size(); ++i) {
        infoTitles << QString::fromUtf8(TAnalInfoTexts::InfoTitles[i]);
        infoValues << QString::fromStdString(Texts.Info[i]);
    }
    for (std::size_t i = 0; i < Texts.Qual.size(); ++i) {
        qualTitles << QString::fromUtf8(TAnalInfoTexts::QualTitles[i]);
        qualValues << QString::fromStdString(Texts.Qual[i]);
        GridQual->SetRowGrey(static_cast<int>(i), Texts.Qual[i] == "—");
    }
    GridInfo->SetTexts(infoTitles, infoValues);
    GridQual->SetTexts(qualTitles, qualValues);

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setGeometry(158, 206, 75, 25);
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(1); });

    if (AppSettings().SavePlace)
        RestoreFormPlacement(this);
}

TAnalInfoWnd::~TAnalInfoWnd()
{
    if (AppSettings().SavePlace)
        SaveFormPlacement(this);
}

void TAnalInfoWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        RepaintButtonControls(this);
    QDialog::keyPressEvent(event);
}
