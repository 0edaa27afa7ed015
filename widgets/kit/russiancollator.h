#pragma once

#include <QString>

class QCollator;

// Names and texts that the user sees sorted (patients, study kinds) are ordered by the Russian
// alphabet whatever the process locale: Ё sits with Е, letter case is ignored, and digits and
// Latin letters follow the collation's own rules. Every sorted list of names uses this one
// collator, so that the study list and the patient lists agree. User-interface thread only.

// The collator for QLocale(Russian, Russia), case-insensitive.
const QCollator& RussianCollator();

// <0, 0 or >0 as `a` sorts before, with or after `b`.
int CompareRussianText(const QString& a, const QString& b);
