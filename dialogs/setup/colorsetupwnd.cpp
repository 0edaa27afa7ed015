/*
 * Puts a single colour frame and an Ok/Cancel pair into a fixed-size dialog. The frame is filled
 * from the colour table on construction, and edits reach the table, the settings and the store
 * only through the Ok handler.
 */
#include "dialogs/setup/colorsetupwnd.h"

#include <QPushButton>

#include "dialogs/setup/colorframe.h"
#include "foundation/appsettings.h"
#include "foundation/colortable.h"
#include "foundation/settings.h"

namespace {

constexpr int kColorSetupWndWidth = 375;
constexpr int kColorSetupWndHeight = 229;

} // namespace

TColorSetupWnd::TColorSetupWnd(TAppSettings& settings, TColorTable& colors, TSettingsStore& store, QWidget* parent)
    : TFixedDialog(settings, QStringLiteral("ColorSetupWnd"), QStringLiteral("Цветовая схема"),
        QSize(kColorSetupWndWidth, kColorSetupWndHeight), parent)
    , m_colors(colors)
    , m_store(store)
{
    ColorFrame = new TColorFrame(this);
    // The frame is 229 - 49 = 180 pixels high and ends at 188, which leaves 41 pixels below it.
    ColorFrame->setGeometry(8, 8, kColorSetupWndWidth - 16, kColorSetupWndHeight - 49);
    makeOkCancel(ButtonOk, ButtonCancel, [this] {
        ColorFrame->Apply(m_colors, m_settings, m_store);
        done(1);
    });

    restorePlacement();
    ColorFrame->Init(m_colors);
}
