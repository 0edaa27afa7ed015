/*
 * Keeps recent texts of combo boxes in the settings hive and offers them again as items. Attach
 * records a box with its prefix, watches it through an event filter and fills it by Load. When the
 * focus leaves, eventFilter finds the box, and BoxExited puts a new text first and rewrites the
 * list by Save. Load and Save meet in the value names, whose two-digit numbers make name order
 * equal list order. The program's functions at the end reach one shared container, and only while
 * the History setting is on.
 */
#include "widgets/kit/inputhistory.h"

#include <algorithm>
#include <cstdio>

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "foundation/appsettings.h"
#include "foundation/settings.h"
#include "core/codepage.h"

namespace {

bool containsNoCase(const QStringList& items, const QString& text)
{
    const std::string wanted = text.toStdString();
    return std::any_of(items.begin(), items.end(),
        [&](const QString& item) { return core::EqualsNoCase(item.toStdString(), wanted); });
}

QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Replaces the box's items, keeping the text the user sees and firing no change handler.
void setComboItems(QComboBox* box, const QStringList& items)
{
    const QSignalBlocker blocker(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    if (box->isEditable()) {
        // Filling an empty box can select its first item and overwrite the edit text, so the
        // selection is dropped before the user's text goes back.
        box->setCurrentIndex(-1);
        box->setEditText(text);
    } else {
        // A text that is not among the new items gives -1, which leaves nothing selected.
        box->setCurrentIndex(static_cast<int>(items.indexOf(text)));
    }
}

} // namespace

std::string HistoryValueName(std::string_view prefix, int position)
{
    char digits[8];
    // Two digits keep "ID02" before "ID10" when the names are sorted as text.
    std::snprintf(digits, sizeof digits, "%2.2d", position);
    return std::string(prefix) + digits;
}

THistoryCont::THistoryCont(core::RegistryHive& hive)
    : m_hive(hive)
    , m_keyPath(TSettingsStore::SectionPath("History"))
{
}

THistoryCont::~THistoryCont()
{
    Clear();
}

THistoryCont::THistoryDesc* THistoryCont::find(const QComboBox* box)
{
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
        if (it->Box == box)
            return &*it;
    }
    return nullptr;
}

std::vector<std::string> THistoryCont::prefixValueNames(std::string_view prefix) const
{
    std::vector<std::string> names;
    for (std::string& name : m_hive.valueNames(m_keyPath)) {
        // Names match by their beginning alone, letter case included, so no prefix in use may be
        // the start of another: their lists would mix.
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return core::CompareNoCase(a, b) < 0; });
    return names;
}

void THistoryCont::Attach(QComboBox* box, const std::string& prefix)
{
    if (box == nullptr)
        return;
    // Boxes destroyed with their dialogs leave their attachments behind.
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(), [](const THistoryDesc& d) { return d.Box.isNull(); }),
        m_list.end());
    if (THistoryDesc* desc = find(box)) {
        desc->Prefix = prefix;
    } else {
        m_list.push_back(THistoryDesc { prefix, box });
        box->installEventFilter(this);
        // The inner line edit is watched as well; eventFilter gets from it to the box through its
        // parent.
        if (box->lineEdit() != nullptr)
            box->lineEdit()->installEventFilter(this);
    }
    if (!m_hive.keyExists(m_keyPath))
        return;
    QStringList items;
    Load(items, prefix);
    const QString text = box->currentText().trimmed();
    // Only the box gains this text, nothing is stored here: 16 loaded entries make 17 items.
    if (!text.isEmpty() && !containsNoCase(items, text))
        items.prepend(text);
    setComboItems(box, items);
}

void THistoryCont::Load(QStringList& strings, std::string_view prefix) const
{
    // Returning before the clear lets a caller keep what it passed in, as LoadComboHistory does
    // with the box's own items.
    if (!m_hive.keyExists(m_keyPath))
        return;
    strings.clear();
    for (const std::string& name : prefixValueNames(prefix)) {
        const auto value = m_hive.readValue(m_keyPath, name);
        if (!value || (value->type != core::REG_SZ && value->type != core::REG_EXPAND_SZ))
            continue;
        std::string text(value->data.begin(), value->data.end());
        // The text ends at the first zero byte, so a stored terminator does not become part of the
        // item.
        text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
        strings << QString::fromStdString(text);
    }
}

void THistoryCont::Save(const QStringList& strings, std::string_view prefix)
{
    if (!m_hive.createKey(m_keyPath))
        return;
    const core::RegistryHive::Batch batch(m_hive);
    // The old values go first, because a shorter list would leave the higher positions behind:
    // three entries stored over five would keep 03 and 04.
    for (const std::string& name : prefixValueNames(prefix))
        m_hive.deleteValue(m_keyPath, name);
    for (int i = 0; i < std::min<int>(static_cast<int>(strings.size()), kMaxHistoryEntries); ++i)
        m_hive.writeValue(m_keyPath, HistoryValueName(prefix, i), core::RegValue::String(strings[i].toStdString()));
}

void THistoryCont::Clear()
{
    for (THistoryDesc& desc : m_list) {
        if (!desc.Box.isNull()) {
            desc.Box->removeEventFilter(this);
            if (desc.Box->lineEdit() != nullptr)
                desc.Box->lineEdit()->removeEventFilter(this);
        }
    }
    m_list.clear();
}

int THistoryCont::AttachmentCount() const
{
    return static_cast<int>(
        std::count_if(m_list.begin(), m_list.end(), [](const THistoryDesc& d) { return !d.Box.isNull(); }));
}

void THistoryCont::BoxExited(QComboBox* box)
{
    const THistoryDesc* desc = find(box);
    if (desc == nullptr)
        return;
    const QString text = box->currentText().trimmed();
    QStringList items = comboItems(box);
    // Choosing an entry that is already listed neither moves it to the front nor stores anything.
    if (text.isEmpty() || containsNoCase(items, text))
        return;
    items.prepend(text);
    while (items.size() > kMaxHistoryEntries)
        items.removeLast();
    setComboItems(box, items);
    Save(items, desc->Prefix);
}

bool THistoryCont::eventFilter(QObject* watched, QEvent* event)
{
    // Opening the drop-down list takes the focus with the popup reason; the user has not left the
    // box then.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        QComboBox* box = qobject_cast<QComboBox*>(watched);
        if (box == nullptr && watched->parent() != nullptr)
            box = qobject_cast<QComboBox*>(watched->parent());
        if (box != nullptr)
            BoxExited(box);
    }
    return false; // the box handles its own focus change as always
}

THistoryCont& InputHistory()
{
    static THistoryCont* history = new THistoryCont(core::ProcessRegistry()); // lives to the end of the run
    return *history;
}

void AttachInputHistory(QComboBox* box, const std::string& prefix)
{
    if (AppSettings().History)
        InputHistory().Attach(box, prefix);
}

void ReleaseInputHistory()
{
    if (AppSettings().History)
        InputHistory().Clear();
}

void LoadComboHistory(QComboBox* box, const std::string& prefix)
{
    if (!AppSettings().History || box == nullptr)
        return;
    QStringList items = comboItems(box);
    InputHistory().Load(items, prefix);
    setComboItems(box, items);
}

void SaveComboHistory(QComboBox* box, const std::string& prefix)
{
    if (AppSettings().History && box != nullptr)
        InputHistory().Save(comboItems(box), prefix);
}

void LoadHistoryStrings(QStringList& strings, const std::string& prefix)
{
    if (AppSettings().History)
        InputHistory().Load(strings, prefix);
}
