/*
 * Keeps a voice note's button in step with clicks: the player's own state, not the button's
 * picture, decides whether a click stops or starts.
 */
#include "dialogs/common/voicebutton.h"

#include <QStyle>
#include <QToolButton>

#include "gui/hinttext.h"
#include "widgets/kit/wavaudio.h"

void ShowVoiceButton(QToolButton* button, bool playing, const QString& playHint)
{
    button->setIcon(button->style()->standardIcon(playing ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
    button->setToolTip(ShortHint(playing ? QStringLiteral("Остановить прослушивание|") : playHint));
}

void ToggleVoiceNote(TWavAudio& player, QToolButton* button, const QString& playHint, const std::function<bool()>& play)
{
    if (player.Playing()) {
        player.Stop();
        ShowVoiceButton(button, false, playHint);
        return;
    }
    // If nothing starts, the button keeps its picture and the next click tries again.
    if (play())
        ShowVoiceButton(button, true, playHint);
}
