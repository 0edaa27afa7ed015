/*
 * Builds the about dialog: a logo panel with the program's name and version above a panel with the
 * maker's contacts taken from the settings. The logo labels are created first, some of them empty,
 * and get their texts and font sizes near the end of the constructor, before FormCreate shows the
 * version. The mail and site lines are plain labels made to look like links; eventFilter gives
 * them hover colours and turns a mouse release into a call of OpenUrl.
 */
#include "dialogs/setup/aboutwnd.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "widgets/controls/bevelbox.h"
#include "dialogs/setup/logopanel.h"
#include "dialogs/setup/versiontext.h"
#include "foundation/appsettings.h"

namespace {

constexpr int kAboutWndWidth = 397;
constexpr int kAboutWndHeight = 276;

// Changes a copy of the label's own palette, so its other colours stay as they were; WindowText is
// the role a label draws its text with.
void SetLinkColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Gives only the look of a link. Clicks work once the caller installs the event filter on the
// label and eventFilter knows its pointer.
QLabel* MakeLink(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    label->setGeometry(geometry);
    SetLinkColor(label, Qt::blue);
    return label;
}

} // namespace

// OpenUrl is a replaceable function that goes to the desktop's handler by default; when it is
// empty, clicking a link does nothing.
TAboutWnd::TAboutWnd(TAppSettings& settings, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("AboutWnd"), QStringLiteral("О программе"),
        QSize(kAboutWndWidth, kAboutWndHeight), parent)
    , OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{

    QFont suiteFont = font();
    suiteFont.setBold(true);
    QFont nameFont(QStringLiteral("Arial Black"));
    nameFont.setWeight(QFont::Black);

    auto* bevelBox = new TBevelBox(this);
    bevelBox->setGeometry(8, 8, kAboutWndWidth - 16, 226);
    // Creates Logo.Panel, so it must run before the panel's width is read and labels are placed on
    // it. The width is 397 - 32 = 365, which leaves 8 on either side within the 381 of bevelBox.
    Logo.MakePanel(bevelBox, QRect(8, 8, kAboutWndWidth - 32, 120));
    const int inner = Logo.Panel->width() - 16;
    MakeLogoLabel(Logo.Panel, QStringLiteral("Программный комплекс"), font(), QRect(8, 4, inner, 14));
    Logo.Suite = MakeShadowedTitle(Logo.Panel, kSuiteNameText, suiteFont, QRect(8, 18, inner, 16));
    Logo.Soft = MakeShadowedTitle(Logo.Panel, QString(), nameFont, QRect(8, 38, inner, 24));
    Logo.SoftDesc = MakeLogoLabel(Logo.Panel, QString(), font(), QRect(8, 64, inner, 18));
    MakeBevelLine(Logo.Panel, 8, 88, inner);
    Logo.SoftVersion = MakeLogoLabel(Logo.Panel, QString(), font(), QRect(8, 96, inner, 16));

    auto* panelContact = new QWidget(bevelBox);
    panelContact->setObjectName(QStringLiteral("PanelContact"));
    panelContact->setGeometry(8, 132, kAboutWndWidth - 32, 86);
    const int contactWidth = panelContact->width();
    auto* labelNotice = new QLabel(kMakerNoticeText, panelContact);
    labelNotice->setObjectName(QStringLiteral("LabelNotice"));
    labelNotice->setGeometry(4, 2, contactWidth - 8, 14);
    auto* line = new QFrame(panelContact);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(4, 18, contactWidth - 8, 2);
    // The contacts are the installation's (settings): a line that is not configured is not shown,
    // rather than a made-up address a user would write to.
    auto* labelAddress = new QLabel(QString::fromStdString(settings.MakerAddress), panelContact);
    labelAddress->setObjectName(QStringLiteral("LabelAddress"));
    labelAddress->setGeometry(4, 22, contactWidth - 8, 14);
    auto* labelPhones
        = new QLabel(QStringLiteral("Телефоны: ") + QString::fromStdString(settings.MakerPhones), panelContact);
    labelPhones->setObjectName(QStringLiteral("LabelPhones"));
    labelPhones->setGeometry(4, 38, contactWidth - 8, 14);
    auto* mailTitle = new QLabel(QStringLiteral("E-mail:"), panelContact);
    mailTitle->setGeometry(4, 54, 60, 14);
    LabelMailto
        = MakeLink(panelContact, QString::fromStdString(settings.MakerMail), QRect(64, 54, contactWidth - 68, 14));
    auto* webTitle = new QLabel(QStringLiteral("Сайт:"), panelContact);
    webTitle->setGeometry(4, 70, 60, 14);
    LabelGoWeb
        = MakeLink(panelContact, QString::fromStdString(settings.MakerSite), QRect(64, 70, contactWidth - 68, 14));
    // QLabel has no clicked signal, so the dialog watches the events of both links itself.
    for (QLabel* link : { LabelMailto, LabelGoWeb })
        link->installEventFilter(this);
    // Runs parallel to `lines` below: entry i decides whether the widgets of line i are shown, so
    // both must keep the same order.
    const bool contacts[] = { !settings.MakerAddress.empty(), !settings.MakerPhones.empty(),
        !settings.MakerMail.empty(), !settings.MakerSite.empty() };
    const std::vector<std::vector<QWidget*>> lines
        = { { labelAddress }, { labelPhones }, { mailTitle, LabelMailto }, { webTitle, LabelGoWeb } };
    // Positions are fixed, so a hidden line leaves its gap. With only the mail configured, the
    // flags are false, false, true, false and the mail line stays at y = 54. Titles share the flag
    // of their link, so no "E-mail:" stands alone.
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (QWidget* w : lines[i])
            w->setVisible(contacts[i]);
    // The rule under the notice is shown when at least one contact line is; the notice itself
    // stays in either case.
    line->setVisible(std::find(std::begin(contacts), std::end(contacts), true) != std::end(contacts));

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setDefault(true);
    // Centred across the dialog: (397 - 75) / 2 = 161. The top is 276 - 35 = 241, which is 7 below
    // the end of bevelBox at 234.
    ButtonOk->setGeometry((kAboutWndWidth - 75) / 2, kAboutWndHeight - 35, 75, 25);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(1); });

    // The constructor's texts, after the form's own.
    Logo.Soft.Title->setText(QStringLiteral("Комплекс «Холтер-ЮКС»"));
    Logo.Soft.Shadow->setText(Logo.Soft.Title->text());
    Logo.SoftDesc->setText(QStringLiteral("Регистрация и обработка ЭКГ"));
    // Only the point size changes, on a copy of each label's font, so the family and weight stay.
    // Title and Shadow must keep the same text and size to match each other.
    for (const auto& [label, points] :
        { std::pair { Logo.Soft.Title, 10 }, { Logo.Soft.Shadow, 10 }, { Logo.SoftDesc, 9 } }) {
        QFont labelFont = label->font();
        labelFont.setPointSize(points);
        label->setFont(labelFont);
    }
    FormCreate();
}

// Called at the end of the constructor, because the logo labels must exist before the version is
// shown.
void TAboutWnd::FormCreate()
{
    Logo.ShowVersion(TVersionForm::About);
    restorePlacement();
}

void TAboutWnd::LabelMailtoClick()
{
    // The label's text is the address itself, so a change of the shown text changes where the mail
    // goes. QUrl lowers the case of the scheme.
    if (OpenUrl)
        OpenUrl(QUrl(QStringLiteral("Mailto:") + LabelMailto->text()));
}

void TAboutWnd::LabelGoWebClick()
{
    // The text is used as the whole URL, so the setting has to include the scheme; without one
    // QUrl makes a relative URL.
    if (OpenUrl)
        OpenUrl(QUrl(LabelGoWeb->text()));
}

bool TAboutWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* link = qobject_cast<QLabel*>(watched);
    if (link != nullptr && (link == LabelMailto || link == LabelGoWeb)) {
        switch (event->type()) {
        case QEvent::Enter:
            // Read from the palette on each entry, so a changed highlight colour is picked up the
            // next time.
            SetLinkColor(link, palette().color(QPalette::Highlight));
            break;
        case QEvent::Leave:
            SetLinkColor(link, Qt::blue);
            break;
        case QEvent::MouseButtonRelease:
            if (link == LabelMailto)
                LabelMailtoClick();
            else
                LabelGoWebClick();
            // The release ends here and does not reach the label; enter and leave go on to the
            // base class after the recolouring.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
