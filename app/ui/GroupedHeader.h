#pragma once

#include <QHeaderView>

// A grid's title row that reads captions "group|title" as two levels: the
// group spans its neighbouring columns of the same group on the upper line,
// each column's own title stands below; a caption without "|" fills both
// lines. Without any such caption it is a plain one-line header.
class GroupedHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GroupedHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // True when a shown column's caption has a group.
    bool hasGroups() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption(int logicalIndex) const;
    void drawCell(QPainter *painter, const QRect &rect, int logicalIndex, const QString &text, bool withSortMark) const;
};
