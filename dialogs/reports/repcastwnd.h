#pragma once

#include <array>

#include "widgets/kit/fixeddialog.h"

#include "dialogs/reports/repcastmodel.h"

class QCheckBox;
class QComboBox;
class QTreeWidgetItem;
class TSettingsStore;

// The modal dialog "Структура отчета": which pages the report set holds, the institution name
// printed in the reports, colour printing and the signature lines. It edits `options` (the
// program's ReportOptions) and on Ok (result 1) stores them in section "Report" of `store`;
// "Отмена" (result 2) and closing the window change neither.
class TRepCastWnd : public TFixedDialog
{
public:
    TRepCastWnd(TReportOptions& options, TSettingsStore& store, QWidget* parent = nullptr);
    ~TRepCastWnd() override;

    TRepCastModel Model;

    // The tree item of a model item (0 to TRepCastModel::ItemCount - 1).
    QTreeWidgetItem* TreeItem(int item) const;
    // Controls (public for tests).
    QComboBox* HospitalEdit = nullptr;
    QCheckBox* ColorsCheck = nullptr;

    void ButtonOkClick() override;

private:
    void FormCreate();
    void SignCheckClick(int box, bool checked);
    void showImages();

    TReportOptions& m_options;
    TSettingsStore& m_store;
    std::array<QCheckBox*, TRepCastModel::SignCount> m_signs {};
    std::array<QTreeWidgetItem*, TRepCastModel::ItemCount> m_items {};
};
