/*
 * Keeps a working copy of the recorder link order and its related flags while they are edited.
 * Load fills the copy from the settings, the check and move methods change only the copy, and
 * Store puts it back into the settings, the settings store and the recorder library. An Order byte
 * carries the link kind in its low four bits and the check mark in bit 0x80.
 */
#include "recorder/monlinkmodel.h"

#include <utility>

#include "foundation/settings.h"
#include "recorder/dvxbinding.h"

QString MonLinkKindText(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Мониторы, подключенные по шине USB");
    case 1:
        return QStringLiteral("Мониторы, подключенные через интерфейсную плату ввода-вывода");
    case 2:
        return QStringLiteral("Мониторы, подключенные через последовательный порт");
    case 3:
        return QStringLiteral("Мониторы, подключенные через беспроводное соединение Bluetooth");
    default:
        return {};
    }
}

TMonLinkModel::TMonLinkModel()
{
    SetDefaultLinkOrder(Order);
}

void TMonLinkModel::Load(const TAppSettings& settings, int osMajorVersion)
{
    Order = settings.LinkOrder;
    bool known = IsLinkOrderValid(Order);
    // One byte with a kind above 3, such as 0x84, discards the whole order for the default.
    for (std::uint8_t byte : Order)
        known = known && (byte & 0x0F) <= 3;
    if (!known)
        SetDefaultLinkOrder(Order);
    Selected = 0;
    FastBt = settings.FastBtInquiry;
    LoadSignals = settings.LoadSignals;
    FastBtEnabled = osMajorVersion >= 6;
}

void TMonLinkModel::CheckItem(int position, bool checked)
{
    if (position < 0 || position >= int(Order.size()))
        return;
    Selected = position;
    // Unchecking the only checked row is turned back into a check, so this edit cannot leave the
    // search without a link kind.
    if (!checked) {
        bool another = false;
        for (int i = 0; i < int(Order.size()); ++i)
            another = another || (i != position && Checked(i));
        checked = !another;
    }
    // Only the top bit changes: 0x02 becomes 0x82 when checked, and 0x82 goes back to 0x02.
    Order[position] = checked ? (Order[position] | 0x80) : (Order[position] & 0x7F);
}

void TMonLinkModel::MoveUp()
{
    if (!UpEnabled())
        return;
    // The whole byte moves, so the check mark travels with its kind, and Selected follows it.
    std::swap(Order[Selected], Order[Selected - 1]);
    --Selected;
}

void TMonLinkModel::MoveDown()
{
    if (!DownEnabled())
        return;
    std::swap(Order[Selected], Order[Selected + 1]);
    ++Selected;
}

void TMonLinkModel::SetDefault(int osMajorVersion)
{
    SetDefaultLinkOrder(Order);
    Selected = 0;
    FastBt = osMajorVersion >= 6;
}

bool TMonLinkModel::Store(TAppSettings& settings, TSettingsStore& store, IDvx& dvx) const
{
    settings.LinkOrder = Order;
    settings.FastBtInquiry = FastBt;
    settings.LoadSignals = LoadSignals;
    const bool saved = store.storeInSection("Preference", [&] {
        bool written = store.writeBinary("QueryOrder", settings.LinkOrder.data(), settings.LinkOrder.size());
        // The write stands before "&& written" so that it is still tried after an earlier one
        // failed.
        written = store.writeBool("FastBtInquiry", settings.FastBtInquiry) && written;
        return store.writeBool("LoadSignals", settings.LoadSignals) && written;
    });
    std::uint8_t ranks[4] = {};
    DecodeLinkOrder(settings.LinkOrder, ranks[0], ranks[1], ranks[2], ranks[3]);
    // The library gets the new order even when saving failed.
    dvx.DvxFindOrder(ranks[0], ranks[1], ranks[2], ranks[3]);
    return saved;
}
