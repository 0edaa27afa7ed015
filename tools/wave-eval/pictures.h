#pragma once

#include <cstdint>
#include <string>

class TResearch;

namespace waveeval {

// Draws the QT quantum at `position` of an analysed study into PNG files in `folder`, for people
// to look at, with the picture the QT library paints and its five marks Q, R, J, Tm and T placed
// as the QT page and the QT quantum report place them: the page's averaged-complex view
// ("<name>-qt-page.png") and the report's picture on millimetre paper ("<name>-qt-report.png").
// False with a message when there is no measured quantum there or a file cannot be written. Needs
// a QGuiApplication.
bool WriteQtPictures(const TResearch& study, std::int32_t position, const std::string& folder, const std::string& name,
    std::string& error);

} // namespace waveeval
