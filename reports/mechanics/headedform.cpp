#include "reports/mechanics/headedform.h"

#include "reports/mechanics/pagebands.h"

void THeadedForm::QuickRepBeforePrint(bool& printReport)
{
    TRootReport::QuickRepBeforePrint(printReport);
    if (printReport)
        HeadEveryPage(*TitleBand, Environment().Run->CurrentPage, 1);
}

void THeadedForm::QuickRepStartPage()
{
    TRootReport::QuickRepStartPage();
    HeadEveryPage(*TitleBand, Environment().Run->CurrentPage, 2);
}
