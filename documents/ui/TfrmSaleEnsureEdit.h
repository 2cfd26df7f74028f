#pragma once

#include "documents/ui/DocumentEditWindow.h"

class QDateEdit;

// "新增/修改成交确认书": the deal confirmation of one deal record.
class TfrmSaleEnsureEdit : public DocumentEditWindow
{
    Q_OBJECT
public:
    TfrmSaleEnsureEdit(TDM &dm, int dealId, bool autoGenerate, QWidget *parent = nullptr);

    // "约定合同签定时间": the deal's date plus ten days until changed.
    QDateEdit *contractDateEdit() const { return m_contractDate; }

protected:
    std::optional<PlaceholderValues> documentValues(QString *error) override;

private:
    QDateEdit *m_contractDate = nullptr;
};

// Opens the confirmation of deal dealId modally; true when it was saved.
bool ShowSaleEnsure(QWidget *parent, TDM &dm, int dealId, bool autoGenerate);
