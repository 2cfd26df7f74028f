// Composing one 1024 × 768 frame of the projection display: the default
// bidding template (kind 5) with its background, every placeholder filled,
// and a lot picture in its area. The display redraws once a second and after
// every request; a frame must stay well under a projector's frame time.
#include "display/DefaultTemplates.h"
#include "display/TemplateRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

RenderScene biddingScene()
{
    const QList<DisplayTemplate> all = DefaultTemplates::build();
    const DisplayTemplate &t = all.at(5);
    RenderScene scene;
    scene.background = t.background.isNull() ? QImage::fromData(t.backgroundJpeg) : t.background;
    scene.items = t.items;
    for (TDisplayText &item : scene.items) {
        // Filled as a bid refresh fills them: placeholders give way to values.
        item.Text.replace(QStringLiteral("[<拍品名称>]"), QStringLiteral("齐白石 虾图"));
        item.Text.replace(QStringLiteral("[<总价>]"), QStringLiteral("1,250,000"));
        item.Text.replace(QStringLiteral("[<号牌>]"), QStringLiteral("88"));
    }
    scene.pictureVisible = true;
    scene.pictureArea = t.row.IncludePIC ? QRect(t.row.PICLeft, t.row.PICTop, t.row.PICWidth, t.row.PICHeight)
                                         : QRect(40, 160, 420, 420);
    scene.picture = QImage(1600, 1200, QImage::Format_RGB32);
    QPainter p(&scene.picture);
    p.fillRect(scene.picture.rect(), QColor(180, 120, 60));
    p.setPen(Qt::white);
    p.drawEllipse(scene.picture.rect().adjusted(100, 100, -100, -100));
    p.end();
    scene.now = QDateTime(QDate(2026, 12, 13), QTime(14, 0));
    return scene;
}

void BM_ComposeFrame(benchmark::State &state)
{
    RenderScene scene = biddingScene();
    QImage frame(scene.window, QImage::Format_RGB32);
    frame.setDotsPerMeterX(3780);
    frame.setDotsPerMeterY(3780);
    for (auto _ : state) {
        scene.now = scene.now.addSecs(1); // the clock moves every frame
        QPainter p(&frame);
        TemplateRenderer::DrawPaper(p, scene);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
