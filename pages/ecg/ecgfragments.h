#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "reports/forms/ecg/ecgfrgmmodel.h"

class IDialogHost;
class QWidget;
class TResearch;
struct TPageContext;

// The fragment dialog ("Печать фрагмента ЭКГ" / "Фрагмент ЭКГ"), shown modally over the fields;
// its modal result, with the fields read back after 1. `rowsEnabled`: the channel rows (leads
// 1-3, the pacemaker channel) the study has.
class IEcgFragmentDialog
{
public:
    virtual ~IEcgFragmentDialog() = default;
    virtual int Execute(TEcgFrgmSettings& fields, const std::array<bool, 4>& rowsEnabled) = 0;
};
std::unique_ptr<IEcgFragmentDialog> ProgramFragmentDialog(const TPageContext& context, QWidget* owner);

// What the strip shows when a fragment is printed or added.
struct TFragmentStrip
{
    std::array<bool, 4> Shown { true, true, true, false }; // leads 1-3, the pacemaker channel
    int ActiveLead = 0;
    int Amplitude = 10; // mm/mV
    int Speed = 250; // 0.1 mm/s
    std::int32_t Position = 0;
};

// The items of the fragment list's menu.
struct TReportMenuState
{
    bool Setup = false;
    bool Delete = false;
    bool DelAll = false;
};

// The report fragments of the ECG page (the study's TResearch::Report->Ecg): the list's texts,
// printing at once, adding, editing in place and deleting through the fragment dialog.
//
// Contract:
// - The study and the dialogs belong to the page and outlive the model; Strip is set by the page
//   before each command. Selected is the list's selected item (-1 none); commands without one do
//   nothing.
// - Every change of the list fires Modified. Printing stores nothing; a dialog's cancel changes
//   nothing.
// User-interface thread only.
class TEcgFragmentsModel
{
public:
    TEcgFragmentsModel(TResearch& study, IDialogHost& dialogs);

    IEcgFragmentDialog* Dialog = nullptr; // null: the commands that need it do nothing
    TFragmentStrip Strip;
    int Selected = -1;
    std::function<int(int)> LowerAmplitude;
    std::function<int(int)> LowerSpeed;
    std::function<void()> Modified;

    // "hh:mm:ss" of the fragment's position and its note.
    QString FragmentText(const TEcgFragment& fragment) const;
    std::vector<QString> ListTexts() const;
    // The dialog's channel rows: leads as far as recorded, the pacemaker channel when recorded.
    std::array<bool, 4> RowsEnabled() const;
    // The dialog's fields for printing or adding the strip's fragment.
    TEcgFrgmSettings PrepareNew(bool printMode) const;
    static TEcgFrgmSettings PrepareEdit(const TEcgFragment& fragment);
    static TEcgFragment FragmentOf(const TEcgFrgmSettings& fields);

    void PrintButtonClick();
    void AddFrgButtonClick();
    void ReportMenuSetupClick();
    void DelFrgButtonClick();
    void ReportMenuDelAllClick();
    TReportMenuState MenuRules() const;

private:
    void changed();

    TResearch& m_study;
    IDialogHost& m_dialogs;
};

// A snapshot of the strip: JPEG for a name ending ".jpg" or ".jpeg" (any case), else BMP.
enum class TSnapshotFormat
{
    Bmp,
    Jpeg,
};
TSnapshotFormat SnapshotFormatOf(const std::string& fileName);
// The picture's bytes in the format; empty when it cannot be encoded.
QByteArray EncodeSnapshot(const QImage& picture, TSnapshotFormat format);
// Encodes and writes the picture atomically under the name; false when nothing was written.
bool SaveSnapshot(const QImage& picture, const std::string& fileName);
