#pragma once

#include "documents/ui/DocumentEditWindow.h"

class QLineEdit;

// "查看/修改竞买资格确认书": the qualification notice of one registration.
// Previewing it marks the registration's notice as printed.
class TfrmRegZGEnsureEdit : public DocumentEditWindow
{
    Q_OBJECT
public:
    TfrmRegZGEnsureEdit(TDM &dm, int registrationId, bool generate, QWidget *parent = nullptr);

protected:
    std::optional<PlaceholderValues> documentValues(QString *error) override;
    bool readyToGenerate() override;
    void previewed() override;

private:
    QLineEdit *m_venue = nullptr; // "拍卖地点", the announcement's until changed
};

// Opens the notice of the registration modally; true when it was saved.
bool ShowRegZGEnsure(QWidget *parent, TDM &dm, int registrationId, bool generate);
