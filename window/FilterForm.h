#pragma once
// The filter dialog: size limits, wanted, unwanted and never-checked
// extensions and the pixel comparison. It edits a copy and replaces the
// filter only on OK.
#include "engine/FileFilter.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFilterForm;
}

class TFilterForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterForm(QWidget* parent = nullptr);
    ~TFilterForm() override;

    // Shows the filter in the controls; OK starts disabled.
    void LoadFilter(const TFileFilter& filter);
    // What OK writes: the controls into the filter.
    void StoreFilter(TFileFilter& filter) const;

    int64_t MinKb() const { return minKb_; }
    int64_t MaxKb() const { return maxKb_; }

    // The filter OK writes to; set by OpenFilterDialog.
    void SetTarget(TFileFilter* target) { target_ = target; }

private:
    void EnableOk();
    void minKbEdChange();
    void maxKbEdChange();
    void PositivEdChange();
    void ImagesCheckClick(bool checked);
    void OkBtnClick();

    std::unique_ptr<Ui::TFilterForm> ui;
    int64_t minKb_ = 0;
    int64_t maxKb_ = FilterNoMaxKb;
    TFileFilter* target_ = nullptr;
};

// "( >= 1.5 MB )": the KB value in MB with one decimal, never 0.0 for a value above 0;
// nothing for the maximum that means no limit.
QString MbLabelText(int64_t kb, bool minimum);

// Shows the dialog modally (created on first use and kept, so it reopens with
// the last choices); true when the user pressed OK and the filter was replaced.
bool OpenFilterDialog(QWidget* parent, TFileFilter& filter);
// The kept dialog, or null before the first use.
TFilterForm* FilterForm();

// Whether images can be decoded for the pixel comparison; tests replace the check.
bool ImageDecodingAvailable();
void SetImageDecodingCheckForTests(std::function<bool()> check);
