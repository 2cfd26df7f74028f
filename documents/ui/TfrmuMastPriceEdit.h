#pragma once

#include "documents/ui/DocumentEditWindow.h"

// "最高报价确认书": the highest-bid confirmation of one bid record.
class TfrmuMastPriceEdit : public DocumentEditWindow
{
    Q_OBJECT
public:
    // resCode and resName are shown as the caller passes them.
    TfrmuMastPriceEdit(TDM &dm, int bidId, const QString &resCode, const QString &resName, bool autoGenerate,
                       QWidget *parent = nullptr);

protected:
    std::optional<PlaceholderValues> documentValues(QString *error) override;
};

// Opens the confirmation of bid bidId modally; true when it was saved.
bool ShowMastPriceEnsure(QWidget *parent, TDM &dm, int bidId, const QString &pubCode, const QString &resCode,
                         bool autoGenerate, const QString &resName);
