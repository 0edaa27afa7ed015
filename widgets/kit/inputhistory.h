#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "core/registry.h"

class QComboBox;

// Remembered inputs of combo boxes (data folders, patient-data fields, hospital names, ...): per
// kind of field a prefix, and the list stored in the settings key "History" as string values
// "<prefix>00" to "<prefix>15", newest first. A box attached to the history is filled from it and
// stores a new text when the user leaves the box (focus out). The program's functions work only
// while the setting "History" is on. The same key holds the file dialogs' folder memory under
// their own value names. User-interface thread only.

inline constexpr int kMaxHistoryEntries = 16;

// "<prefix>NN" for position 0..15.
std::string HistoryValueName(std::string_view prefix, int position);

class THistoryCont : public QObject
{
public:
    explicit THistoryCont(core::RegistryHive& hive);
    ~THistoryCont() override;

    // Attaches the box (once: attaching it again only changes its prefix), then fills its items
    // with the stored list of the prefix when the key exists; a current text (trimmed) that equals
    // no item, letter case ignored, is put first.
    void Attach(QComboBox* box, const std::string& prefix);
    // The stored entries of the prefix, in value-name order (newest first); unchanged when the key
    // cannot be read.
    void Load(QStringList& strings, std::string_view prefix) const;
    // Stores at most 16 entries in place of the prefix's stored ones.
    void Save(const QStringList& strings, std::string_view prefix);
    // Forgets every attachment.
    void Clear();

    int AttachmentCount() const;

    // What happens when the user leaves an attached box: a text (trimmed) that equals no item,
    // letter case ignored, becomes the first item, items from the 17th on are dropped, and the
    // items are stored in place of the prefix's entries. Called on focus out.
    void BoxExited(QComboBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct THistoryDesc
    {
        std::string Prefix;
        QPointer<QComboBox> Box;
    };

    THistoryDesc* find(const QComboBox* box);
    std::vector<std::string> prefixValueNames(std::string_view prefix) const;

    core::RegistryHive& m_hive;
    std::string m_keyPath;
    std::vector<THistoryDesc> m_list;
};

// The program's container, over the process's settings.
THistoryCont& InputHistory();

// The program's entries: nothing happens while the setting "History" is off.
void AttachInputHistory(QComboBox* box, const std::string& prefix);
void ReleaseInputHistory();

// The study's fields whose inputs are remembered alike wherever a patient's study data is
// entered (the patient data dialog, the windows that prepare and receive a recorder's study), for
// a form whose boxes carry the fields' usual names (EditPalate ... EditAssistant).
template <class Form> void AttachFormFieldHistories(const Form& form)
{
    AttachInputHistory(form.EditPalate, "Palate");
    AttachInputHistory(form.EditDepartment, "Department");
    AttachInputHistory(form.EditInsurance, "Insurance");
    AttachInputHistory(form.EditID, "ID");
    AttachInputHistory(form.EditDoctor, "Doctor");
    AttachInputHistory(form.EditDiagnost, "Diagnost");
    AttachInputHistory(form.EditAssistant, "Assistant");
}
void LoadComboHistory(QComboBox* box, const std::string& prefix);
void SaveComboHistory(QComboBox* box, const std::string& prefix);
void LoadHistoryStrings(QStringList& strings, const std::string& prefix);
