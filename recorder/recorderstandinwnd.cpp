/*
 * Builds a 330 by 110 dialog holding one wrapped message and one close button; the shorter
 * constructor supplies the program-wide settings and forwards to the other, which makes the
 * controls.
 */
#include "recorder/recorderstandinwnd.h"

#include <QLabel>
#include <QPushButton>

#include "foundation/appsettings.h"

TRecorderStandInWnd::TRecorderStandInWnd(const QString& caption, QWidget* parent)
    : TRecorderStandInWnd(AppSettings(), caption, parent)
{
}

TRecorderStandInWnd::TRecorderStandInWnd(TAppSettings& settings, const QString& caption, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("RecorderStandInWnd"), caption, QSize(330, 110), parent)
{
    MessageLabel = new QLabel(QStringLiteral("Обмен данными с монитором в этой версии программы недоступен."), this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setAlignment(Qt::AlignCenter);
    MessageLabel->setGeometry(16, 14, 298, 48);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setGeometry(127, 74, 75, 25);
    close->setDefault(true);
    // Gives the same result as reject(), so the caller sees 2 from the button and from Escape
    // alike.
    connect(close, &QPushButton::clicked, this, [this] { done(2); });
    ButtonCancel = close;
}
