#pragma once

#include "documents/WordModelStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class RichEditor;
class TDM;

// The template editor ("新增/修改文档模板"): the header fields and the
// document with tables, placeholders, pictures and file import and export.
// The document goes to and from ModelContent as stored text directly.
class TfrmWordModelEdit : public QDialog
{
    Q_OBJECT
public:
    // id: the template, -1 for a new one.
    TfrmWordModelEdit(QWidget *parent, TDM &dm, int id);

    // Reads the template; false (after saying so) when it cannot be read.
    bool ReadyData();

    RichEditor *editor() const { return m_editor; }
    int templateId() const { return m_row.id; }

    void save();
    void print();
    void exportDocument();

private:
    TDM &m_dm;
    WordModelStore::Row m_row;
    QLineEdit *m_name;
    QComboBox *m_kind;
    QComboBox *m_enabled;
    QComboBox *m_lotType;
    RichEditor *m_editor;
};

// The editor on template `id`, -1 for a new one; true when it saved.
bool ShowWordModelEdit(QWidget *parent, TDM &dm, int id);
