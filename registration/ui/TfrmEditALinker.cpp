/*
 * Edits one contact person held only in memory: the dialog works on its own copy of a
 * BidderLinker, and EditLinker writes the confirmed copy back into the caller's list. Nothing here
 * touches the database. confirm insists on a non-blank name before copying every field out of the
 * line edits.
 */
#include "registration/ui/TfrmEditALinker.h"
#include "app/ui/DialogLayout.h"

#include "app/ui/EnterMovesFocus.h"
#include "app/ui/MsgBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditALinker::TfrmEditALinker(const BidderLinker &linker, QWidget *parent) : QDialog(parent), m_linker(linker)
{
    setWindowTitle(QStringLiteral("新增/修改联系人信息"));
    auto *grid = new QGridLayout;
    // Each field takes three grid columns (caption, edit, marker), so col 0 fills grid columns 0
    // to 2 and col 1 fills 3 to 5. The starting value is shown trimmed.
    auto field = [&](int row, int col, const QString &caption, const QString &value, const QString &name,
                     bool required = false) {
        auto *edit = new QLineEdit(value.trimmed(), this);
        edit->setObjectName(name);
        grid->addWidget(new QLabel(caption, this), row, col * 3);
        grid->addWidget(edit, row, col * 3 + 1);
        auto *mark = new QLabel(required ? QStringLiteral("*") : QString(), this);
        mark->setStyleSheet(QStringLiteral("color: red"));
        grid->addWidget(mark, row, col * 3 + 2);
        return edit;
    };
    m_name = field(0, 0, QStringLiteral("姓    名"), linker.name, QStringLiteral("edtName"), true);
    m_workTel = field(0, 1, QStringLiteral("办公电话"), linker.workTel, QStringLiteral("edtWorkTel"));
    m_mobile = field(1, 0, QStringLiteral("移动电话"), linker.mobile, QStringLiteral("edtMobile"));
    m_email = field(1, 1, QStringLiteral("电子邮件"), linker.email, QStringLiteral("edtEmail"));
    m_duty = field(2, 0, QStringLiteral("职    务"), linker.duty, QStringLiteral("edtDuty"));
    m_fax = field(2, 1, QStringLiteral("传    真"), linker.fax, QStringLiteral("edtFax"));
    m_sfCode = field(3, 0, QStringLiteral("身 份 证"), linker.sfCode, QStringLiteral("edtSFCode"));

    auto *ok = new QPushButton(QStringLiteral("确认"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, Enter is not taken by either button.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TfrmEditALinker::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = rightButtonRow({ok, cancel});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    installEnterMovesFocus(this);
}

void TfrmEditALinker::confirm()
{
    if (m_name->text().trimmed().isEmpty()) {
        MsgBox::warning(this, QStringLiteral("请输入联系人姓名！"));
        m_name->setFocus();
        return;
    }
    // The blank check uses the trimmed name, but the name is stored exactly as typed.
    m_linker.name = m_name->text();
    m_linker.workTel = m_workTel->text();
    m_linker.mobile = m_mobile->text();
    m_linker.email = m_email->text();
    m_linker.duty = m_duty->text();
    m_linker.fax = m_fax->text();
    // An empty ID-card number is stored as a single space rather than an empty string.
    m_linker.sfCode = m_sfCode->text().isEmpty() ? QStringLiteral(" ") : m_sfCode->text();
    accept();
}

bool EditLinker(QWidget *parent, QList<BidderLinker> &rows, int mode, int current)
{
    // Editing an index outside the list returns false without opening the dialog. Any mode other
    // than 1 appends.
    if (mode == 1 && (current < 0 || current >= rows.size()))
        return false;
    // A new contact starts from a default-constructed BidderLinker.
    TfrmEditALinker dlg(mode == 1 ? rows.at(current) : BidderLinker{}, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (mode == 1)
        rows[current] = dlg.linker();
    else
        rows.append(dlg.linker());
    return true;
}
