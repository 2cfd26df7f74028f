#pragma once

#include <QFrame>
#include <QImage>

// A sunken frame that shows one picture shrunk to fit (never enlarged),
// keeping its proportions, centred.
class PictureFrame : public QFrame
{
    Q_OBJECT
public:
    explicit PictureFrame(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void clear() { setImage(QImage()); }
    const QImage &image() const { return m_image; }
    // Where the picture is drawn, in widget coordinates (empty without one).
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
