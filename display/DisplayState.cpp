/*
 * Holds what a projection window shows and fills it from requests in DisplayWork/. pollOnce takes
 * at most one pending request per call. A template request runs ReadyBasicModel to load the
 * template, ReadyAllPara for the Paras.txt variables, ReadyParaExd for the lot's extra parameters
 * and prices, and then the calculated fields. Picture, document and summary requests switch what
 * is shown. A request's files are removed only after they were read in full, so a failed read is
 * repeated on the next call. scene() copies the state out for drawing.
 */
#include "display/DisplayState.h"

#include "app/AppPaths.h"
#include "app/Money.h"
#include "app/TDM.h"
#include "display/DisplayWorkFiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSqlQuery>

DisplayState::DisplayState(TDM &dm, Mode mode, const QString &modelDir)
    : m_dm(dm), m_mode(mode), m_modelDir(modelDir)
{
}

QString DisplayState::readFailedText()
{
    return QStringLiteral("读取数据库发生错误！");
}

QSize DisplayState::windowSize() const
{
    // The small window is 341×256 and every other mode is 1024×768.
    return m_mode == Mode::SmallWindow ? QSize(341, 256) : QSize(1024, 768);
}

QString DisplayState::ReadyBasicModel(int templateId)
{
    DisplayTemplate t;
    QString detail;
    // Only Failed stops here, and it leaves the previous state untouched. Other statuses carry on
    // with whatever t holds.
    const TemplateStore::LoadStatus status = TemplateStore::ReadyData(m_dm, templateId, m_modelDir, &t, &detail);
    if (status == TemplateStore::LoadStatus::Failed)
        return readFailedText();
    m_row = t.row;
    m_items = t.items;
    // A template without a background keeps the one shown before.
    if (!t.background.isNull())
        m_background = t.background;
    // The picture area is recomputed only after a template or lot change, and it is divided by
    // scale(). Example: with scale 3, PICLeft 300 becomes 100.
    if (!m_row.IncludePIC) {
        m_pictureVisible = false;
    } else if (m_reloadPicture) {
        const int s = scale();
        m_pictureArea = QRect(m_row.PICLeft / s, m_row.PICTop / s, m_row.PICWidth / s, m_row.PICHeight / s);
        // Hidden until its picture is there (the designer shows the empty frame).
        m_pictureVisible = m_mode == Mode::Designer;
    }
    return QString();
}

void DisplayState::substitute(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    // Only the first occurrence in each item is replaced, so a key written twice in one item keeps
    // its second copy.
    for (TDisplayText &item : m_items) {
        const qsizetype at = item.Text.indexOf(key);
        if (at >= 0)
            item.Text.replace(at, key.size(), value);
    }
}

namespace {
// A picture the way a camera meant it (its orientation tag applied); null
// when the file is missing or not a picture.
QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation tag stored in the file.
    reader.setAutoTransform(true);
    return reader.read();
}
} // namespace

void DisplayState::loadLotPicture(const QString &path)
{
    const QImage image = readPicture(path);
    if (image.isNull())
        return; // the area keeps what it had
    m_picture = image;
    // The area shrinks to the picture fitted into it.
    m_pictureArea = TemplateRenderer::fitRect(image.size(), m_pictureArea);
}

void DisplayState::ReadyAllPara(const Variables &variables)
{
    m_variables = variables;
    for (const auto &[key, value] : variables) {
        if (key == QStringLiteral("[<MainMapFile>]")) {
            // The picture is loaded once per template or lot change. Clearing the flag keeps later
            // Paras of the same pair from reloading it.
            if (!m_reloadPicture)
                continue;
            m_reloadPicture = false;
            if (QFileInfo(value).isFile())
                loadLotPicture(value);
            m_pictureVisible = !value.isEmpty() && m_row.IncludePIC && !m_picture.isNull();
            continue;
        }
        // Every other key is replaced in the items. m_variables keeps all pairs for ReadyCalcPara.
        substitute(key, value);
    }
}

void DisplayState::ReadyParaExd(int lotId)
{
    if (std::optional<QSqlQuery> q =
            m_dm.select(QStringLiteral("select ParaName, ParaValue, Unit from TResPara where ResID=? order by ID"), {lotId})) {
        while (q->next()) {
            const QString key = QStringLiteral("[<") + q->value(0).toString() + QStringLiteral(">]");
            const QString value = q->value(1).toString();
            // The shown text gets the unit added, while m_variables records the bare value.
            substitute(key, value + q->value(2).toString());
            m_variables.emplace_back(key, value);
        }
    }
    double start = 0;
    double step = 0;
    // When the TRes row is missing, start and step stay 0, shown in 万元.
    int unit = Money::Wan;
    if (std::optional<QSqlQuery> q =
            m_dm.select(QStringLiteral("select MoneyStart, MoneyStep, MoneyUnit from TRes where ID=?"), {lotId});
        q && q->next()) {
        start = q->value(0).toDouble();
        step = q->value(1).toDouble();
        unit = q->value(2).toInt();
    }
    if (unit == Money::Yuan) {
        // Example: a start of 1.2 万元 shows as 12000 with two decimals and 元, and the step shows as
        // a whole number of yuan.
        substitute(QStringLiteral("[<起始价>]"), Money::f2(start * 10000) + QStringLiteral("元"));
        substitute(QStringLiteral("[<增价幅度>]"), Money::fixed(step * 10000, 0) + QStringLiteral("元"));
    } else {
        substitute(QStringLiteral("[<起始价>]"), Money::f4(start) + QStringLiteral("万元"));
        substitute(QStringLiteral("[<增价幅度>]"), Money::fixed(step, 0) + QStringLiteral("万元"));
    }
}

QString DisplayState::showTemplate(int templateId, int lotId, const Variables &variables)
{
    m_panel = Panel::None;
    // Only a new template or lot reloads the picture. Repeating the same pair keeps the one
    // already loaded.
    if (templateId != m_templateId || lotId != m_lotId) {
        m_reloadPicture = true;
        m_pictureVisible = false;
    }
    m_templateId = templateId;
    m_lotId = lotId;
    // Items must be loaded before any substitution. An error message is returned, but the
    // variables are still applied to the items held from before.
    const QString msg = ReadyBasicModel(templateId);
    ReadyAllPara(variables);
    ReadyParaExd(lotId);
    return msg;
}

void DisplayState::showAttachmentPicture(const QString &path)
{
    m_panel = Panel::None;
    m_pictureVisible = false;
    // Setting -1 makes the next template request count as a change, so its picture is loaded
    // again.
    m_templateId = -1;
    m_items.clear();
    const QImage image = readPicture(path);
    if (!image.isNull())
        m_background = image;
}

void DisplayState::setPanel(Panel panel)
{
    m_panel = panel;
    if (panel == Panel::Document) {
        m_pictureVisible = false;
        m_templateId = -1;
        m_items.clear();
    } else if (panel == Panel::Summary) {
        m_pictureVisible = false;
    }
}

RenderScene DisplayState::scene(const QDateTime &now, const QStringList &progressLines, bool countdownOn,
                                const QString &countdownCaption, const QDateTime &countdownTarget) const
{
    RenderScene s;
    s.window = windowSize();
    s.scale = scale();
    s.designer = m_mode == Mode::Designer;
    s.background = m_background;
    s.items = m_items;
    s.pictureVisible = m_pictureVisible;
    s.pictureArea = m_pictureArea;
    s.picture = m_picture;
    s.now = now;
    s.progressLines = progressLines;
    s.countdownOn = countdownOn;
    s.countdownCaption = countdownCaption;
    s.countdownTarget = countdownTarget;
    return s;
}

void DisplayState::ReadyCalcPara()
{
    ::ReadyCalcPara(m_dm, m_items, m_variables);
}

DisplayState::Handled DisplayState::pollOnce()
{
    using namespace DisplayWorkFiles;
    // Picture and document requests name files in this folder under the installation path.
    const QString attachments = AppPaths::ExePath() + QStringLiteral("DB/FJImage/");
    switch (pendingRequest()) {
    case Request::None:
        return Handled::Nothing;
    case Request::Model: {
        const ModelRequest model = readModelId();
        // A file that is not ready gives Retry, and the request stays for the next call.
        if (model.state != ReadState::Ready)
            return Handled::Retry;
        const std::optional<QStringList> paras = readParas();
        if (!paras)
            return Handled::Retry; // both files stay; the next tick repeats the request
        showTemplate(model.templateId, model.lotId, CalcFields::variablesFromLines(*paras));
        ReadyCalcPara();
        // Removed only after the template has been fully applied.
        removeRequest(Request::Model);
        return Handled::Template;
    }
    case Request::Picture: {
        const LineRequest picture = readPicture();
        if (picture.state != ReadState::Ready)
            return Handled::Retry;
        showAttachmentPicture(attachments + picture.line.trimmed());
        removeRequest(Request::Picture);
        return Handled::Picture;
    }
    case Request::Document: {
        const LineRequest document = readDocument();
        if (document.state != ReadState::Ready)
            return Handled::Retry;
        m_documentPath = attachments + document.line.trimmed();
        setPanel(Panel::Document);
        removeRequest(Request::Document);
        return Handled::Document;
    }
    case Request::Summary: {
        const SummaryRequest summary = readSummary();
        if (summary.state != ReadState::Ready)
            return Handled::Retry;
        // The summary is computed from the database when the request arrives, not when the frame
        // is drawn.
        m_summary = ReadyCountData(m_dm, summary.pubId);
        setPanel(Panel::Summary);
        removeRequest(Request::Summary);
        return Handled::Summary;
    }
    }
    return Handled::Nothing;
}
