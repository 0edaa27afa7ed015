/*
 * Turns the state of the ECG strip into report fragments and back, and encodes strip pictures for
 * saving. A command builds the dialog's fields, from the strip for a new fragment or from the
 * stored item for an existing one, runs the dialog over them and packs the accepted fields into an
 * item of the study's report list. Selected is an index into that list, so it is checked against
 * the list's size before use and dropped after a deletion. The snapshot functions stand apart: the
 * name picks the format, the picture is encoded in memory, and only a successful result is
 * written.
 */
#include "pages/ecg/ecgfragments.h"

#include <algorithm>
#include <span>

#include <QBuffer>
#include <QListWidget>

#include "core/datetime.h"
#include "core/fileio.h"
#include "gui/report/printerseam.h"
#include "reports/forms/ecg/ecgfrgmwnd.h"
#include "reports/engine/report.h"
#include "reports/engine/rootreport.h"
#include "study/reportitems/reportitems.h"
#include "study/research/research.h"
#include "study/signal/ecgsource.h"
#include "widgets/pagepieces/pagecontext.h"

namespace {

constexpr int kPacerRow = 3;

class TProgramFragmentDialog final : public IEcgFragmentDialog
{
public:
    TProgramFragmentDialog(const TPageContext& context, QWidget* owner)
        : m_context(context)
        , m_owner(owner)
    {
    }

    int Execute(TEcgFrgmSettings& fields, const std::array<bool, 4>& rowsEnabled) override
    {
        // The environment takes addresses out of m_context and m_printers, which are members of
        // this object and so outlive the window on the stack.
        TReportEnvironment environment;
        environment.Study = &m_context.Study;
        environment.Settings = &m_context.Settings;
        environment.Printers = &m_printers;
        environment.Progress = &m_context.Progress;
        environment.Defaults = &m_context.Defaults;
        environment.Vrs = &m_context.Vrs;
        TEcgFrgmWnd window(m_context.Settings, environment, m_printers, ProgramReportMessages(), m_owner);
        // The window derives from TEcgFrgmSettings, so the cast assigns just that base part. The
        // accepted values come back below by the same route.
        static_cast<TEcgFrgmSettings&>(window) = fields;
        // Rows the study lacks are disabled here. A list with fewer than four items is tolerated,
        // because item() gives null past the end.
        for (int row = 0; row < 4; ++row)
            if (QListWidgetItem* item = window.LeadsCheck->item(row); item != nullptr && !rowsEnabled[row])
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        const int result = m_context.Dialogs.ExecModal(window);
        // Any other result leaves the caller's fields as they were passed in.
        if (result == 1)
            fields = static_cast<const TEcgFrgmSettings&>(window);
        return result;
    }

private:
    // Held by value, so the context object given to the constructor may go away before the dialog
    // does.
    TPageContext m_context;
    QWidget* m_owner;
    gui::SystemPrinters m_printers;
};

} // namespace

std::unique_ptr<IEcgFragmentDialog> ProgramFragmentDialog(const TPageContext& context, QWidget* owner)
{
    return std::make_unique<TProgramFragmentDialog>(context, owner);
}

TEcgFragmentsModel::TEcgFragmentsModel(TResearch& study, IDialogHost& dialogs)
    : m_study(study)
    , m_dialogs(dialogs)
{
}

// `time` is read only if the conversion succeeds. On failure the text is a space and the note;
// otherwise, for example, "09:05:07 note".
QString TEcgFragmentsModel::FragmentText(const TEcgFragment& fragment) const
{
    SYSTEMTIME time;
    QString text;
    if (m_study.Signal->SampleToSystemTime(fragment.Position, time))
        text = QString::asprintf("%02d:%02d:%02d", time.wHour, time.wMinute, time.wSecond);
    return text + QLatin1Char(' ') + QString::fromStdString(fragment.Note);
}

// Keeps the order of the report list, so the index of a text can serve as Selected.
std::vector<QString> TEcgFragmentsModel::ListTexts() const
{
    std::vector<QString> texts;
    for (const TEcgFragment& fragment : m_study.Report->Ecg.Items())
        texts.push_back(FragmentText(fragment));
    return texts;
}

std::array<bool, 4> TEcgFragmentsModel::RowsEnabled() const
{
    const int leads = m_study.EcgLeadCount();
    return { leads >= 1, leads >= 2, leads >= 3, m_study.Signal->AuxChannels > 0 };
}

TEcgFrgmSettings TEcgFragmentsModel::PrepareNew(bool printMode) const
{
    TEcgFrgmSettings fields;
    fields.PrintMode = printMode;
    const std::array<bool, 4> rows = RowsEnabled();
    // With every row switched off on the strip, the fragment starts with the rows the study has.
    const bool any = std::any_of(Strip.Shown.begin(), Strip.Shown.end(), [](bool on) { return on; });
    const std::array<bool, 4>& shown = any ? Strip.Shown : rows;
    fields.ShowLead1 = shown[0];
    fields.ShowLead2 = shown[1];
    fields.ShowLead3 = shown[2];
    fields.ShowPacer = shown[3];
    const int lead = Strip.ActiveLead;
    // The range test comes first because the value is used as an index. In a two-lead study an
    // ActiveLead of 2 finds rows[2] false and falls back to 0.
    fields.DiscLead = lead >= 0 && lead < 4 && rows[static_cast<std::size_t>(lead)] ? lead : 0;
    fields.StdAmplitude = Strip.Amplitude;
    fields.StdSpeed = Strip.Speed;
    // Both Lower callbacks are optional; without them the strip's own scale is used twice.
    fields.DiscAmplitude = LowerAmplitude ? LowerAmplitude(Strip.Amplitude) : Strip.Amplitude;
    fields.DiscSpeed = LowerSpeed ? LowerSpeed(Strip.Speed) : Strip.Speed;
    fields.Position = Strip.Position;
    fields.Format = -1;
    return fields;
}

// The inverse of FragmentOf. The low half of Flags is DiscLead and bits 16 to 19 are the shown
// rows: 0x00030001 means leads 1 and 2 shown and DiscLead 1. PrintMode is not stored in a
// fragment, so the caller sets it.
TEcgFrgmSettings TEcgFragmentsModel::PrepareEdit(const TEcgFragment& fragment)
{
    TEcgFrgmSettings fields;
    const auto flags = static_cast<std::uint32_t>(fragment.Flags);
    fields.ShowLead1 = (flags & (1u << 16)) != 0;
    fields.ShowLead2 = (flags & (1u << 17)) != 0;
    fields.ShowLead3 = (flags & (1u << 18)) != 0;
    fields.ShowPacer = (flags & (1u << 19)) != 0;
    fields.DiscLead = static_cast<int>(flags & 0xFFFFu);
    fields.StdAmplitude = fragment.Amplitudes & 0xFFFF;
    fields.DiscAmplitude = (static_cast<std::uint32_t>(fragment.Amplitudes) >> 16) & 0xFFFF;
    fields.StdSpeed = fragment.Speeds & 0xFFFF;
    fields.DiscSpeed = (static_cast<std::uint32_t>(fragment.Speeds) >> 16) & 0xFFFF;
    fields.Comment = fragment.Note;
    fields.Position = fragment.Position;
    fields.Format = fragment.Format;
    return fields;
}

TEcgFragment TEcgFragmentsModel::FragmentOf(const TEcgFrgmSettings& fields)
{
    // Cuts a value to 16 bits so that it cannot spill into its neighbour's half. A negative value
    // does not survive the round trip: -1 comes back as 65535.
    const auto half = [](int value) { return static_cast<std::uint32_t>(value) & 0xFFFFu; };
    TEcgFragment fragment;
    fragment.Position = fields.Position;
    // The shift binds tighter than the OR: 10 and 5 pack to 5 * 65536 + 10 = 327690.
    fragment.Amplitudes = static_cast<std::int32_t>(half(fields.StdAmplitude) | half(fields.DiscAmplitude) << 16);
    fragment.Speeds = static_cast<std::int32_t>(half(fields.StdSpeed) | half(fields.DiscSpeed) << 16);
    fragment.Format = fields.Format;
    std::uint32_t flags = half(fields.DiscLead);
    flags |= fields.ShowLead1 ? 1u << 16 : 0;
    flags |= fields.ShowLead2 ? 1u << 17 : 0;
    flags |= fields.ShowLead3 ? 1u << 18 : 0;
    flags |= fields.ShowPacer ? 1u << 19 : 0;
    fragment.Flags = static_cast<std::int32_t>(flags);
    fragment.Note = fields.Comment;
    return fragment;
}

// Commands call this last, once the list and Selected are settled, so the handler sees the final
// state.
void TEcgFragmentsModel::changed()
{
    if (Modified)
        Modified();
}

void TEcgFragmentsModel::PrintButtonClick()
{
    if (Dialog == nullptr)
        return;
    TEcgFrgmSettings fields = PrepareNew(true);
    Dialog->Execute(fields, RowsEnabled());
}

void TEcgFragmentsModel::AddFrgButtonClick()
{
    const std::vector<TEcgFragment>& items = m_study.Report->Ecg.Items();
    const auto same = std::find_if(
        items.begin(), items.end(), [this](const TEcgFragment& f) { return f.Position == Strip.Position; });
    // A position holds one fragment at most through this command: adding at an occupied position
    // selects the existing item and edits it instead.
    if (same != items.end()) {
        Selected = static_cast<int>(same - items.begin());
        ReportMenuSetupClick();
        return;
    }
    if (Dialog == nullptr)
        return;
    TEcgFrgmSettings fields = PrepareNew(false);
    fields.Comment.clear();
    if (Dialog->Execute(fields, RowsEnabled()) != 1)
        return;
    Selected = m_study.Report->Ecg.AddItem(FragmentOf(fields));
    changed();
}

void TEcgFragmentsModel::ReportMenuSetupClick()
{
    const std::vector<TEcgFragment>& items = m_study.Report->Ecg.Items();
    if (Dialog == nullptr || Selected < 0 || Selected >= static_cast<int>(items.size()))
        return;
    // The fields are a copy, so the stored item stays untouched until ChangeItem.
    TEcgFrgmSettings fields = PrepareEdit(items[static_cast<std::size_t>(Selected)]);
    fields.PrintMode = false;
    if (Dialog->Execute(fields, RowsEnabled()) != 1)
        return;
    m_study.Report->Ecg.ChangeItem(Selected, FragmentOf(fields));
    changed();
}

void TEcgFragmentsModel::DelFrgButtonClick()
{
    if (Selected < 0 || Selected >= static_cast<int>(m_study.Report->Ecg.Items().size()))
        return;
    m_study.Report->Ecg.DeleteItem(Selected);
    // The old index would now name the following item or lie past the end.
    Selected = -1;
    changed();
}

void TEcgFragmentsModel::ReportMenuDelAllClick()
{
    TEcgReportItems& fragments = m_study.Report->Ecg;
    if (fragments.Items().empty())
        return;
    // A single fragment goes without a question; with more, any answer but 6 keeps them all.
    if (fragments.Items().size() != 1
        && m_dialogs.ShowMessage(
               QStringLiteral("Удалить все фрагменты ЭКГ из отчета?"), QStringLiteral("Удаление"), 3)
            != 6)
        return;
    fragments.ClearItems();
    Selected = -1;
    changed();
}

TReportMenuState TEcgFragmentsModel::MenuRules() const
{
    const int count = static_cast<int>(m_study.Report->Ecg.Items().size());
    const bool selected = Selected >= 0 && Selected < count;
    return { selected, selected, count > 0 };
}

TSnapshotFormat SnapshotFormatOf(const std::string& fileName)
{
    const QString name = QString::fromStdString(fileName);
    return name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)
            || name.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive)
        ? TSnapshotFormat::Jpeg
        : TSnapshotFormat::Bmp;
}

QByteArray EncodeSnapshot(const QImage& picture, TSnapshotFormat format)
{
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: the strip goes in as the opaque picture the screen shows.
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // A failed save may leave part of the data behind, so it is cleared: SaveSnapshot takes an
    // empty array as failure.
    if (!opaque.save(&buffer, format == TSnapshotFormat::Jpeg ? "JPG" : "BMP"))
        bytes.clear();
    return bytes;
}

bool SaveSnapshot(const QImage& picture, const std::string& fileName)
{
    const QByteArray bytes = EncodeSnapshot(picture, SnapshotFormatOf(fileName));
    if (bytes.isEmpty())
        return false;
    // The span only views the memory of `bytes`, which lives until the call returns.
    return core::WriteFileAtomically(
        fileName, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size())));
}
