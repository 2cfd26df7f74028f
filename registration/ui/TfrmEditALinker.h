#pragma once

#include "registration/BidderStore.h"

#include <QDialog>

class QLineEdit;

// "新增/修改联系人信息": one contact person of a bidder, edited in memory.
// exec() returns Accepted when the values were taken.
class TfrmEditALinker : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditALinker(const BidderLinker &linker, QWidget *parent = nullptr);

    // The contact as confirmed (valid after Accepted).
    const BidderLinker &linker() const { return m_linker; }

public slots:
    void confirm();

private:
    friend class TestGuiBidders;
    BidderLinker m_linker;
    QLineEdit *m_name, *m_workTel, *m_mobile, *m_email, *m_duty, *m_fax, *m_sfCode;
};

// Mode 0 appends a new contact to rows on confirmation; mode 1 edits
// rows[current]. True when rows changed.
bool EditLinker(QWidget *parent, QList<BidderLinker> &rows, int mode, int current = -1);
