#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;
class QRandomGenerator;

// The advertising slide show between sales: the remembered folder of
// pictures, the pictures in it, the order they come in and the transitions
// from one to the next. No widgets here; the setup dialog and the show
// window sit on top.
namespace AdLoop {

constexpr int kMinInterval = 1;
constexpr int kMaxInterval = 30;
constexpr int kDefaultInterval = 8;

// The file under the installation folder that remembers the last folder.
QString lastPathFile();
// The first line of that file with a trailing "/" (UTF-8, or GBK for older
// files); empty when the file is missing or its first line is empty.
QString readLastPath(const QString &file = lastPathFile());
// Writes the folder as the file's one line (UTF-8, through a temporary file).
bool writeLastPath(const QString &folder, const QString &file = lastPathFile());

// The folder with exactly one trailing "/" ("\" turned into "/"); empty
// stays empty.
QString withTrailingSlash(const QString &folder);

// Names of the pictures directly in the folder: *.bmp, *.jpg, *.jpeg and
// *.png in any letter case, sorted by name ignoring case. Subfolders are not
// looked into; a missing folder has none. Only names are read, never the
// pictures, so a folder of thousands lists at once.
QStringList pictureFiles(const QString &folder);

// The interval in seconds kept within 1..30.
int clampInterval(int seconds);

// The position after pos in a list of count files. The show starts at 0
// and advances before it shows, so the first picture shown is the second
// of the list and the first one comes last in the first round; with one
// file it is 0 every time, with none it is 0.
int nextIndex(int pos, int count);

// The transitions, each drawn by paintTransition.
enum class Transition {
    Fade,             // cross-dissolve
    SlideFromLeft,    // the new picture slides in over the old one
    SlideFromRight,
    SlideFromTop,
    SlideFromBottom,
    PushLeft,         // the new picture pushes the old one out to the left
    PushUp,           // ... out at the top
    WipeLeft,         // revealed from the left edge towards the right
    WipeRight,        // from the right edge towards the left
    WipeTop,
    WipeBottom,
    ZoomIn,           // grows from the centre
    BlindsHorizontal, // horizontal slats opening downwards
    BlindsVertical,   // vertical slats opening to the right
    Checkerboard,     // one colour of squares, then the other
    CircleIris,       // a circle opening from the centre
};
constexpr int kTransitionCount = int(Transition::CircleIris) + 1;

QList<Transition> allTransitions();
// A short English name for logs and test output.
QString transitionName(Transition t);
// One of the transitions, evenly chosen.
Transition randomTransition(QRandomGenerator &rng);

// Where a picture of this size stands on the canvas: scaled up or down to
// fit with its proportions kept, centred. Empty for an empty picture.
QRect fittedRect(const QSize &picture, const QSize &canvas);
// The picture on a black canvas of this size, placed by fittedRect. A
// picture that already is a canvas-sized opaque frame comes back as it is,
// so frames prepared once cost nothing when painted again.
QImage fitted(const QImage &picture, const QSize &canvas);

// Draws one frame of the transition from `from` to `to` on the canvas
// (top-left at 0,0): progress 0 shows `from` alone, 1 shows `to` alone,
// both fitted on black. Progress outside 0..1 is taken as its nearer end.
void paintTransition(QPainter &painter, Transition t, const QImage &from, const QImage &to, qreal progress,
                     const QSize &canvas);

} // namespace AdLoop
