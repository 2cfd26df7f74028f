// Document attachments of a lot: written in "拍品文档附件编辑" from the lot
// editor, listed as "文档", reopened with their text, an edited stored
// document replaced only by the lot's save, and the refusals of the editor.
#include "ModalDialog.h"
#include "TestDb.h"
#include "UserInput.h"

#include "app/TextUtil.h"
#include "app/ui/ListGrid.h"
#include "app/ui/MsgBox.h"
#include "catalogue/LotEditStore.h"
#include "catalogue/LotStore.h"
#include "catalogue/ui/TfrmEditARes.h"
#include "documents/ui/RichEditor.h"
#include "documents/ui/TfrmResFJDocEdit.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Each test starts from a fresh database holding one publication, three face models and one lot
// that points at them, and message boxes only record their texts.
class TestDocumentAttachments : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so the lot id and publication id below are new every time. Clearing
    // the shown texts lets each test compare only the messages that its own steps raised.
    void init()
    {
        QUILLON_OPEN_TEST_DB(m_db, m_dm);
        MsgBox::setScripted(true);
        MsgBox::clearShown();
        // The publication code inserted here is the same string that every lot editor below is
        // given next to the publication id.
        m_pub = m_dm.insert(QStringLiteral("TPubMain"), {{QStringLiteral("PubCode"), QStringLiteral("2025-10")}});
        // Inserts one TFaceModel row and returns its id, which the lot row then references in its
        // three model columns.
        auto model = [this](const QString &name, int kind, int pic) {
            return m_dm.insert(QStringLiteral("TFaceModel"), {{QStringLiteral("ModelName"), name},
                                                               {QStringLiteral("ModelType"), kind},
                                                               {QStringLiteral("IncludePIC"), pic}});
        };
        const int bid = model(QStringLiteral("竞价"), 5, 0);
        const int noSale = model(QStringLiteral("流拍"), 6, 0);
        const int deal = model(QStringLiteral("成交"), 7, 0);
        // The lot's id is kept in m_lot. The editors open it, and the TResFJ queries look up its
        // attachments by MainID.
        m_lot = m_dm.insert(QStringLiteral("TRes"), {{QStringLiteral("PubID"), m_pub},
                                                     {QStringLiteral("PMSort"), 1},
                                                     {QStringLiteral("ResCode"), QStringLiteral("D-1")},
                                                     {QStringLiteral("ResName"), QStringLiteral("厂房")},
                                                     {QStringLiteral("ResType"), 3},
                                                     {QStringLiteral("Qty"), 1},
                                                     {QStringLiteral("Unit"), QStringLiteral("套")},
                                                     {QStringLiteral("MoneyStart"), 10},
                                                     {QStringLiteral("MoneyStep"), 1},
                                                     {QStringLiteral("JJModelID"), bid},
                                                     {QStringLiteral("CJModelID"), deal},
                                                     {QStringLiteral("LPModelID"), noSale}});
        // The folder exists before any document is written, so the editors and the folder listings
        // in the tests can find it.
        QDir().mkpath(LotStore::attachmentFolder());
    }
    // Drops the test database after each test, so no TResFJ rows carry over to the next one.
    void cleanup() { m_db.tearDown(); }

    void newDocumentFromTheLotEditor()
    {
        const QString folder = LotStore::attachmentFolder();
        QString fileName;
        {
            // The lot editor is built on the lot inserted in init, and ReadyData must succeed
            // before the dialog is shown.
            TfrmEditARes dlg(m_dm, m_lot, m_pub, QStringLiteral("2025-10"), false);
            QVERIFY(dlg.ReadyData());
            dlg.show();
            // The handler for the document editor is set up before the press that opens it.
            // doc.verify() afterwards checks that the handler ran.
            ModalDialog<TfrmResFJDocEdit> doc([](TfrmResFJDocEdit *d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("拍品文档附件编辑"));
                // A new document already carries a generated .RVF file name before anything has
                // been saved.
                QVERIFY(d->fileName().endsWith(QStringLiteral(".RVF")));
                QTextEdit *text = d->editor()->textEdit();
                text->setFocus();
                typeText(text, QStringLiteral("厂房说明：钢结构。"));
                // Without a name the editor stays.
                QVERIFY(press(d, "btnSave"));
                // The refusal is a message box, and the editor stays open for a second try.
                QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("请输入附件名称。")});
                QVERIFY(d->isVisible());
                MsgBox::clearShown();
                auto *name = d->findChild<QLineEdit *>(QStringLiteral("edtFJName"));
                // After the refusal the name field holds the focus, so the typed name lands there
                // without a click.
                QVERIFY(name->hasFocus());
                typeText(name, QStringLiteral("厂房说明"));
                QVERIFY(press(d, "btnSave"));
            });
            QVERIFY(press(dlg.m_btnAddDocument));
            QVERIFY(doc.verify());

            // The document is listed in the editor's in-memory attachments. Its file name is kept
            // so the database row can be checked after the dialog is gone.
            QCOMPARE(dlg.attachments().count(), 1);
            const LotAttachmentRow row = dlg.attachments().rows().at(0);
            QCOMPARE(row.fjType, int(LotAttachmentRow::Document));
            QCOMPARE(row.fjName, QStringLiteral("厂房说明"));
            QVERIFY(!row.asMainMap);
            fileName = row.fileName;
            QVERIFY(fileName.endsWith(QStringLiteral(".RVF")));
            // The file is already on disk once the document editor saves, even though the lot
            // itself has not been saved yet.
            QVERIFY(QFile::exists(folder + fileName));
            const QAbstractItemModel *grid = dlg.m_fjGrid->view()->model();
            // Every column's text is collected, so the check for the type caption does not depend
            // on which column shows it.
            QStringList shown;
            for (int c = 0; c < grid->columnCount(); ++c)
                shown << grid->index(0, c).data().toString();
            QVERIFY2(shown.contains(QStringLiteral("文档")), qPrintable(shown.join(u'|')));

            // Saving the lot raises no message and accepts the dialog.
            QVERIFY(press(dlg.m_btnSave));
            QCOMPARE(MsgBox::shownTexts(), QStringList());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // After the dialog's scope ends, the stored row names the same file that the editor
        // generated, and that file is still in the folder.
        QCOMPARE(m_dm.GetDataBySQL(QStringLiteral("Select FileName from TResFJ where MainID=? and FJType=1"), {m_lot}),
                 fileName);
        QVERIFY(QFile::exists(folder + fileName));

        // Reopened with a double-click, the editor shows the same text.
        TfrmEditARes dlg(m_dm, m_lot, m_pub, QStringLiteral("2025-10"), false);
        QVERIFY(dlg.ReadyData());
        dlg.show();
        ModalDialog<TfrmResFJDocEdit> again([&fileName](TfrmResFJDocEdit *d) {
            QCOMPARE(d->fileName(), fileName);
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("edtFJName"))->text(), QStringLiteral("厂房说明"));
            QCOMPARE(d->editor()->textEdit()->toPlainText(), QStringLiteral("厂房说明：钢结构。"));
            QVERIFY(press(d, "btnCancel"));
        });
        // Selecting row 0 and emitting activated stands in for the double-click on the attachment.
        dlg.m_fjGrid->setCurrentRow(0);
        emit dlg.m_fjGrid->activated(0);
        QVERIFY(again.verify());
        QVERIFY(press(dlg.m_btnClose));
    }

    void editedDocumentTakesEffectOnlyWhenTheLotIsSaved()
    {
        const QString folder = LotStore::attachmentFolder();
        // A fixed stored name, so the folder listing at the end can be compared against exactly
        // this one file.
        const QString stored = QStringLiteral("20250101080000.RVF");
        {
            // The file is written from a RichEditor's stored text, so it is in the same format
            // that the document editor loads.
            RichEditor ed(RichEditor::NoFeature);
            ed.textEdit()->setPlainText(QStringLiteral("旧文"));
            QVERIFY(writeTextFile(folder + stored, ed.storedText()));
        }
        // The raw bytes are kept so that a later comparison proves an unsaved edit did not touch
        // the file at all.
        const QByteArray oldBytes = readAll(folder + stored);
        // The attachment row is inserted directly and points at the file written above.
        m_dm.insert(QStringLiteral("TResFJ"), {{QStringLiteral("MainID"), m_lot},
                                               {QStringLiteral("FJType"), 1},
                                               {QStringLiteral("FJName"), QStringLiteral("说明")},
                                               {QStringLiteral("FileName"), stored},
                                               {QStringLiteral("AsMainMap"), 0}});

        // The same edit runs twice, first closed and then saved. The handler expects the old text
        // on both passes, which holds only if closing the lot discarded the first edit.
        for (const bool save : {false, true}) {
            TfrmEditARes dlg(m_dm, m_lot, m_pub, QStringLiteral("2025-10"), false);
            QVERIFY(dlg.ReadyData());
            dlg.show();
            dlg.m_fjGrid->setCurrentRow(0);
            ModalDialog<TfrmResFJDocEdit> edit([](TfrmResFJDocEdit *d) {
                QCOMPARE(d->editor()->textEdit()->toPlainText(), QStringLiteral("旧文"));
                d->editor()->textEdit()->setPlainText(QStringLiteral("新文"));
                QVERIFY(press(d, "btnSave"));
            });
            QVERIFY(press(dlg.m_btnEditAttachment));
            QVERIFY(edit.verify());
            // After the document editor's save, the row still names the same file and the file's
            // bytes are unchanged. The edit is held until the lot is saved.
            QCOMPARE(dlg.attachments().rows().at(0).fileName, stored);
            QCOMPARE(readAll(folder + stored), oldBytes);

            // Opened once more before the save, the editor shows the edit.
            ModalDialog<TfrmResFJDocEdit> again([](TfrmResFJDocEdit *d) {
                QCOMPARE(d->editor()->textEdit()->toPlainText(), QStringLiteral("新文"));
                QVERIFY(press(d, "btnCancel"));
            });
            QVERIFY(press(dlg.m_btnEditAttachment));
            QVERIFY(again.verify());

            // One pass closes the lot editor and the other saves it. Neither may raise a message.
            QVERIFY(press(save ? dlg.m_btnSave : dlg.m_btnClose));
            QVERIFY(!dlg.isVisible());
            QVERIFY(MsgBox::shownTexts().isEmpty());
            // The file is read back through a RichEditor, so the check compares plain text rather
            // than stored bytes.
            RichEditor check(RichEditor::NoFeature);
            check.setStoredText(readTextFile(folder + stored));
            QCOMPARE(check.textEdit()->toPlainText(), save ? QStringLiteral("新文") : QStringLiteral("旧文"));
            // Hidden files are listed too, so no extra copy of the pending edit is left in the
            // folder after either ending.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{stored});
        }
    }

    // A document added to a lot whose editor is then closed must leave no file and no row.
    void cancelledLotLeavesNoDocumentBehind()
    {
        const QString folder = LotStore::attachmentFolder();
        TfrmEditARes dlg(m_dm, m_lot, m_pub, QStringLiteral("2025-10"), false);
        QVERIFY(dlg.ReadyData());
        dlg.show();
        ModalDialog<TfrmResFJDocEdit> doc([](TfrmResFJDocEdit *d) {
            typeText(d->findChild<QLineEdit *>(QStringLiteral("edtFJName")), QStringLiteral("草稿"));
            QVERIFY(press(d, "btnSave"));
        });
        QVERIFY(press(dlg.m_btnAddDocument));
        QVERIFY(doc.verify());
        // The document editor's save has already written the draft's file into the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QVERIFY(press(dlg.m_btnClose));
        // Closing the lot editor without saving removes that file again, and no TResFJ row was
        // ever written.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(m_dm.GetFltDataBySQL(QStringLiteral("Count(*) from TResFJ where MainID=?"), {m_lot}), 0.0);
    }

    void saveFailureKeepsTheEditor()
    {
        // A folder that cannot be made: its parent is a file.
        QTemporaryDir dir;
        // A regular file stands where the folder's parent would be, so creating the attachment
        // folder under it has to fail.
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeTextFile(blocker, QStringLiteral("x")));
        // The document editor is built on its own, with the id -1, an empty DocumentAttachment and
        // a folder below the blocking file.
        TfrmResFJDocEdit d(-1, DocumentAttachment{}, blocker + QStringLiteral("/FJImage/"));
        d.show();
        typeText(d.findChild<QLineEdit *>(QStringLiteral("edtFJName")), QStringLiteral("说明"));
        QVERIFY(press(&d, "btnSave"));
        QCOMPARE(MsgBox::shownTexts(), QStringList{QStringLiteral("存储数据发生错误！")});
        QVERIFY(d.isVisible());
        // The failed save leaves the editor open and not accepted.
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

private:
    // Returns an empty array when the file cannot be opened. The byte comparison then fails
    // instead of reading a missing file.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opened in init by QUILLON_OPEN_TEST_DB together with m_dm and torn down in cleanup.
    TestDb m_db;
    TDM m_dm;
    int m_pub = 0;
    int m_lot = 0;
};

QTEST_MAIN(TestDocumentAttachments)
#include "tst_gui_fjdoc.moc"
