#pragma once

#include "documents/DocRecords.h"
#include "documents/Placeholders.h"

#include <QDialog>

#include <optional>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class RichEditor;
class TDM;

// What the four generated-document windows share: a header of record lines,
// the editor in its group, the generate button and 保存, 取消, 打印预览 and
// 打印. A window reads its record, loads its stored document when there is
// one and, asked to, generates the document once when it is first shown
// without one. Saving writes the file, then writes the record back in a
// transaction; the window closes only when both succeeded.
class DocumentEditWindow : public QDialog
{
    Q_OBJECT
public:
    ~DocumentEditWindow() override;

    // False when the record could not be read or is not there: the window
    // must not be shown.
    bool isReady() const { return m_ready; }
    // True once the document was saved.
    bool wasSaved() const { return m_saved; }
    RichEditor *editor() const { return m_editor; }
    const DocRecords::Record &record() const { return m_record; }

public slots:
    // Chooses a template and fills the editor with the generated document.
    void generate();
    void save();
    void preview();
    void print();

protected:
    struct Captions
    {
        QString title;
        QString group;
        QString generate;
        QString cancel = QStringLiteral("取消(&X)");
    };
    DocumentEditWindow(TDM &dm, DocRecords::Kind kind, bool autoGenerate, QWidget *parent);

    // Builds the window around the header lines the subclass added, then
    // loads the stored document. Call after the record was read.
    void finishSetUp(const DocRecords::Record &record, const Captions &captions);
    // A read-only header line (or editable when readOnly is false).
    QLineEdit *addHeaderField(const QString &caption, const QString &value, const char *name, bool readOnly = true);
    void addHeaderWidget(const QString &caption, QWidget *field);

    // The value list of the document. nullopt stops the generation: with
    // *error set it was a read failure, else the operator stopped it.
    virtual std::optional<PlaceholderValues> documentValues(QString *error) = 0;
    // Checked before the template is chosen; false stops the generation.
    virtual bool readyToGenerate() { return true; }
    // After the preview was shown.
    virtual void previewed() {}

    void showEvent(QShowEvent *event) override;

    TDM &m_dm;
    const DocRecords::Kind m_kind;

private:
    QString folder() const { return DocRecords::folder(m_kind); }

    DocRecords::Record m_record;
    bool m_autoGenerate;
    bool m_autoDone = false;
    bool m_ready = false;
    bool m_saved = false;
    QGridLayout *m_header;
    RichEditor *m_editor;
    QGroupBox *m_group;
    QPushButton *m_btnGenerate;
    QPushButton *m_btnSave;
    QPushButton *m_btnCancel;
    QPushButton *m_btnPreview;
    QPushButton *m_btnPrint;
};
