/*
 * Calls HeadEveryPage on the title band before a pass and again as each page starts.
 */
#include "reports/mechanics/headedform.h"

#include "reports/mechanics/pagebands.h"

void THeadedForm::PreparePass()
{
    HeadEveryPage(*TitleBand, Environment().Run->CurrentPage, 1);
    DataBand->Lines.clear();
}

void THeadedForm::QuickRepStartPage()
{
    TRootReport::QuickRepStartPage();
    HeadEveryPage(*TitleBand, Environment().Run->CurrentPage, 2);
}
