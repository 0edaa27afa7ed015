#pragma once

#include <string>

class TResearch;

namespace steval {

// Draws what the ST page shows of an analysed study into PNG files in `folder`, for people to look
// at: the pair picture of the quantum with the largest deviation of the first episode against the
// etalon, with that quantum's borders and the browse-depth bars ("<name>-pair.png"), and the
// averaged complex alone ("<name>-quantum.png"). False with a message when there is nothing to
// draw or a file cannot be written. Needs a QGuiApplication.
bool WriteStPictures(const TResearch& study, const std::string& folder, const std::string& name, std::string& error);

} // namespace steval
