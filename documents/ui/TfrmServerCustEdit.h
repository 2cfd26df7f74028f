#pragma once

#include "documents/ui/DocumentEditWindow.h"

// "查看/修改服务费收缴核算单": the service fee bill of one deal, made out to
// the buyer or the consignor.
class TfrmServerCustEdit : public DocumentEditWindow
{
    Q_OBJECT
public:
    TfrmServerCustEdit(TDM &dm, int dealId, bool autoGenerate, QWidget *parent = nullptr);

    // The question asked when both fees are due.
    static QString payerQuestion();

protected:
    std::optional<PlaceholderValues> documentValues(QString *error) override;
};

// Opens the bill of deal dealId modally; true when it was saved.
bool ShowServerCustEdit(QWidget *parent, TDM &dm, int dealId, bool autoGenerate);
