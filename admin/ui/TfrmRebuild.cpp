/*
 * Builds the rebuild dialog: a read-only warning in red, two check boxes for what to clear, and
 * the run and cancel buttons. Two toggled handlers keep the boxes consistent: checking base also
 * checks business, and unchecking business clears base, so base is never checked without business.
 * confirm accepts the dialog only when at least one box is checked and the operator then agrees to
 * the question.
 */
#include "admin/ui/TfrmRebuild.h"

#include "app/ui/DialogLayout.h"
#include "app/ui/MsgBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRebuild::TfrmRebuild(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRebuild"));
    setWindowTitle(QStringLiteral("系统重建"));
    // Removes the title bar's help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *group = new QGroupBox(QStringLiteral("警告！！！"), this);
    m_warning = new QPlainTextEdit(group);
    m_warning->setObjectName(QStringLiteral("memWarning"));
    m_warning->setReadOnly(true);
    m_warning->setPlainText(QStringList{QStringLiteral("    系统重建将会将系统中所有信息清除，本功能仅用"),
                                        QStringLiteral("于对期初测试、熟悉系统所产生的测试数据的清除。"),
                                        QStringLiteral("    在执行本功能之前，建议首先在服务端备份数据库"),
                                        QStringLiteral("。若由于没有备份数据而造成损失，开发商概不负责。")}
                                .join(QLatin1Char('\n')));
    // In red whatever the skin says.
    m_warning->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #c00000; }"));
    m_warning->setMinimumWidth(380);
    // Exactly four text lines plus padding; with a line spacing of 20 the height is 96.
    m_warning->setFixedHeight(m_warning->fontMetrics().lineSpacing() * 4 + 16);
    auto *g = new QVBoxLayout(group);
    g->addWidget(m_warning);

    m_business = new QCheckBox(QStringLiteral("清除业务数据"), this);
    m_business->setObjectName(QStringLiteral("chkBusiness"));
    m_base = new QCheckBox(QStringLiteral("清除基本信息"), this);
    m_base->setObjectName(QStringLiteral("chkBase"));
    // Base information never goes without the business data that refers to it.
    connect(m_base, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_business->setChecked(true);
    });
    connect(m_business, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_base->setChecked(false);
    });
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_business);
    boxes->addWidget(m_base);
    boxes->addStretch();

    QPushButton *run = namedButton(QStringLiteral("系统重建"), "btnRebuild", this);
    QPushButton *cancel = namedButton(QStringLiteral("取消(&X)"), "btnCancel", this);
    connect(run, &QPushButton::clicked, this, &TfrmRebuild::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(boxes);
    layout->addLayout(rightButtonRow({run, cancel}));
}

bool TfrmRebuild::clearBusiness() const
{
    return m_business->isChecked();
}

bool TfrmRebuild::clearBase() const
{
    return m_base->isChecked();
}

void TfrmRebuild::confirm()
{
    // With nothing chosen there is nothing to clear, so the dialog stays open.
    if (!clearBusiness() && !clearBase()) {
        MsgBox::warning(this, QStringLiteral("至少需要选择一项清除项目！"));
        return;
    }
    // Declining leaves the dialog open with the choice kept.
    if (!MsgBox::question(this, QStringLiteral("系统重建将清除所有选定的数据，请确认您已经备份了数据库，是否继续？")))
        return;
    accept();
}
