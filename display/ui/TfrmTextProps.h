#pragma once

#include "display/TemplateItem.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class NumberEdit;
class QCheckBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class TDM;

// "修改文字（数据）属性": the properties of one text item of a display
// template, opened by a double-click in the designer. Works on a copy; the
// item is only written back by "确认(&E)".
class TfrmTextProps : public QDialog
{
    Q_OBJECT
    friend class TestGuiTextProps;

public:
    TfrmTextProps(QWidget *parent, TDM &dm, const TDisplayText &item);

    // The item as "确认(&E)" wrote it back (the original until then).
    const TDisplayText &result() const { return m_result; }

    // The entries of "插入常用指标", one list per group (separators between
    // them), and those of its submenu "函数", which go to the start of the text.
    static const QList<QStringList> &commonPlaceholderGroups();
    static const QStringList &functionPlaceholders();

    // Seams for tests: when set, these answer the font and colour dialogs
    // instead of showing them (nullopt: cancelled).
    using FontAsk = std::function<std::optional<QFont>(QWidget *parent, const QFont &initial)>;
    using ColorAsk = std::function<std::optional<QColor>(QWidget *parent, const QColor &initial, const QString &title)>;
    static void setFontDialogHook(FontAsk ask);
    static void setColorDialogHook(ColorAsk ask);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCommonMenu();
    void insertPlaceholder(const QString &name);
    void insertAtStart(const QString &name);
    void insertExdProperty();
    void insertCalcField();
    void chooseFont();
    void chooseTextColor();
    void chooseShadowColor();
    void leftChanged();
    void topChanged();
    void showTextStyle();
    void showShadowColor();
    void showEdges();
    void confirm();

    TDM &m_dm;
    TDisplayText m_item;   // the working copy: font, colours and edges as edited
    TDisplayText m_result; // what the caller gets

    QLineEdit *m_text;
    QPushButton *m_common;
    QMenu *m_commonMenu;
    QMenu *m_functionMenu;
    NumberEdit *m_left;
    NumberEdit *m_top;
    QLineEdit *m_right;
    QLineEdit *m_bottom;
    QCheckBox *m_shadow;
    QFrame *m_shadowBox;
    QCheckBox *m_screenCenter;
    QCheckBox *m_areaCenter;
    QCheckBox *m_wrap;
    NumberEdit *m_wrapCount;
};

// Edits one item; the changed item, or nullopt when cancelled.
std::optional<TDisplayText> EditTextProps(QWidget *parent, TDM &dm, const TDisplayText &item);
