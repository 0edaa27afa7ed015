#include "pages/rootframe.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "pages/tabsheet.h"

TRootFrame::TRootFrame(QWidget* parent)
    : QFrame(parent)
{
    setMinimumSize(400, 100);
    resize(400, 105);

    ViewPanel = new QFrame(this);
    ViewPanel->setObjectName(QStringLiteral("ViewPanel"));
    ViewPanel->setFrameShape(QFrame::Box);
    ViewPanel->setFrameShadow(QFrame::Plain);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    ViewPanel->setFont(font);
    HeaderPanel = new QFrame(ViewPanel);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    HeaderPanel->setFixedHeight(18);
    auto* viewLayout = new QVBoxLayout(ViewPanel);
    viewLayout->setContentsMargins(1, 1, 1, 1);
    viewLayout->setSpacing(0);
    viewLayout->addWidget(HeaderPanel);
    viewLayout->addStretch(1);

    ControlPanel = new QFrame(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    ControlPanel->setFrameShape(QFrame::Box);
    ControlPanel->setFrameShadow(QFrame::Plain);
    ControlPanel->setFixedWidth(200);
    ControlBox = new QScrollArea(ControlPanel);
    ControlBox->setObjectName(QStringLiteral("ControlBox"));
    ControlBox->setFrameShape(QFrame::NoFrame);
    ControlBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ControlBox->setWidgetResizable(true);
    ControlBox->setWidget(new QWidget);
    auto* controlLayout = new QVBoxLayout(ControlPanel);
    controlLayout->setContentsMargins(1, 1, 1, 1);
    controlLayout->addWidget(ControlBox);

    // View area takes the width the control column leaves; gaps as designed (5 left, 7 between).
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 6, 6, 6);
    layout->setSpacing(7);
    layout->addWidget(ViewPanel, 1);
    layout->addWidget(ControlPanel, 0);
}

int32_t TRootFrame::PositionLimit(const TTimeBase& study)
{
    if (!study.HasEcg() && !study.HasBp())
        return 0;
    return GetStudyLength(&study);
}

void TRootFrame::SetPosition(int32_t position)
{
    const int32_t limit = StudyTimeBase ? PositionLimit(StudyTimeBase()) : 0;
    if (position >= limit)
        position = limit - 1;
    if (position < 0)
        position = 0;
    if (position == m_position)
        return;
    m_position = position;
    PositionChanged();
    if (OnPosition)
        OnPosition(this, position);
}

void TRootFrame::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    ActiveChanged();
}

void TRootFrame::MarkForRebuild()
{
    if (auto* sheet = qobject_cast<TTabSheet*>(parentWidget()))
        sheet->Tag = 1;
}
