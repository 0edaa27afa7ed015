#pragma once

#include <vector>

#include <QString>

#include "reports/forms/stqt/quantreportmodel.h"

class TResearch;

namespace gallery {

// The values a quantum form prints beside a picture that reads "Нет кванта": a quantum whose
// picture holds no sample measured nothing, so each of its values must read "—". Described for
// the index, `where` naming the item.
std::vector<QString> EmptyQuantumValues(
    const TQuantPairPrint& pair, const TQuantPicture& etalon, const TQuantPicture& quant, const QString& where);
std::vector<QString> EmptyQuantumValues(
    const TQtQuantPrint& quant, const TQtQuantPicture& picture, const QString& where);

// The same over every pair the study's ST and QT quantum forms print, as they print them.
std::vector<QString> EmptyQuantumValues(const TResearch& study, bool showStDynamics);

} // namespace gallery
