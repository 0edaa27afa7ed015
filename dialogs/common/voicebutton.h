#pragma once

#include <functional>

#include <QString>

class QToolButton;
class TWavAudio;

// The play button of a voice note: the picture and hint of "play" (`playHint`, short|long), or of
// "stop" while the note plays.
void ShowVoiceButton(QToolButton* button, bool playing, const QString& playHint);

// A click on the play button: a note that plays stops; otherwise `play` starts one (false when
// there is none or it does not start). The button follows the player either way.
void ToggleVoiceNote(
    TWavAudio& player, QToolButton* button, const QString& playHint, const std::function<bool()>& play);
