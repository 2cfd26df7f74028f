// A template's background picture as the display reads it on every request:
// decoded pictures are kept, but a picture replaced on disk (saved anew in
// the designer, copied in by hand, or broken) is what the next read shows,
// on both engines.
#include "TestDb.h"

#include "display/TemplateStore.h"

#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

QImage filled(const QColor &colour, const QSize &size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool looksLike(const QImage &image, const QColor &colour)
{
    if (image.isNull())
        return false;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12
        && qAbs(c.blue() - colour.blue()) < 12;
}

} // namespace

class TestDbTemplateBackground : public QObject
{
    Q_OBJECT
private slots:
    void init() { QUILLON_OPEN_TEST_DB(m_db, m_dm); }
    void cleanup() { m_db.tearDown(); }

    void aReplacedPictureIsReadAgain();

private:
    QString dir() const { return TemplateStore::modelDir(); }
    QImage background(int id)
    {
        DisplayTemplate t;
        if (TemplateStore::ReadyData(m_dm, id, dir(), &t) != TemplateStore::LoadStatus::Ok)
            return QImage();
        return t.background;
    }

    TDM m_dm;
    TestDb m_db;
};

void TestDbTemplateBackground::aReplacedPictureIsReadAgain()
{
    DisplayTemplate t;
    t.row.ModelName = QStringLiteral("竞价页");
    t.row.ModelType = 5;
    t.background = filled(QColor(20, 40, 160));
    QString message, detail;
    QVERIFY2(TemplateStore::SaveData(m_dm, t, dir(), &message, &detail), qPrintable(detail));
    QVERIFY(looksLike(background(t.row.ID), QColor(20, 40, 160)));
    // Read again unchanged: the same picture.
    QVERIFY(looksLike(background(t.row.ID), QColor(20, 40, 160)));

    // Another template with the very same picture keeps its own.
    DisplayTemplate other = t;
    other.row.ID = -1;
    other.backgroundJpeg.clear();
    other.background = filled(QColor(20, 40, 160));
    QVERIFY(TemplateStore::SaveData(m_dm, other, dir(), &message, &detail));
    QVERIFY(looksLike(background(other.row.ID), QColor(20, 40, 160)));

    // Saved anew in the designer, same size.
    t.backgroundJpeg.clear();
    t.background = filled(QColor(200, 30, 30));
    QVERIFY(TemplateStore::SaveData(m_dm, t, dir(), &message, &detail));
    QVERIFY(looksLike(background(t.row.ID), QColor(200, 30, 30)));
    QVERIFY(looksLike(background(other.row.ID), QColor(20, 40, 160)));

    // Copied over by hand, in place.
    const QString path = TemplateStore::backgroundPath(dir(), t.row.ID);
    QVERIFY(filled(QColor(30, 180, 60)).save(path, "JPG", 90));
    QVERIFY(looksLike(background(t.row.ID), QColor(30, 180, 60)));

    // A file that no longer decodes: no background, not the one read before.
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    QVERIFY(background(t.row.ID).isNull());

    // The picture written back is shown again.
    QVERIFY(filled(QColor(30, 180, 60)).save(path, "JPG", 90));
    QVERIFY(looksLike(background(t.row.ID), QColor(30, 180, 60)));
}

QTEST_MAIN(TestDbTemplateBackground)
#include "tst_db_templatebackground.moc"
