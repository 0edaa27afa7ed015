/*
 * Picks the note and the first start time for the dialog without touching any widget; the results
 * depend on the arguments alone.
 */
#include "dialogs/studybase/tunedatemodel.h"

std::string TuneDateNote(bool noClock)
{
    if (noClock)
        return "Подключенный монитор не имеет часов реального времени и не регистрирует автоматически дату и "
               "время начала исследования. Вам следует взять эти данные из дневника пациента";
    return "Возможно, часы монитора были установлены неверно. Из-за этого не удается правильно восстановить дату "
           "и время начала исследования. Возьмите эти данные из дневника пациента";
}

TDateTime TuneDateShownStart(const SYSTEMTIME& start, TDateTime now)
{
    TDateTime value = 0;
    if (core::TrySystemTimeToDateTime(start, value))
        return value;
    // A TDateTime counts in days, so 1 is exactly 24 hours.
    return now - 1;
}
