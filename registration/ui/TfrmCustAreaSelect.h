#pragma once

#include <QDialog>
#include <QString>

class ListGrid;
class TDM;
class QWidget;

// The province/city chooser "全国区县选择": returns province + "\" + city, or
// an empty text when cancelled or when the region lists cannot be read.
QString SelectArea(QWidget *parent);

// The chooser window: provinces on the left, the cities of the current
// province on the right; the operator may add, rename and delete cities.
class TfrmCustAreaSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustAreaSelect(TDM &dm, QWidget *parent = nullptr);

    // Loads the provinces; on failure shows the reading error and returns
    // false (the chooser is then not opened).
    bool ReadyData();

    // province + "\" + city after a confirmed choice, otherwise empty.
    QString resultText() const { return m_result; }

    ListGrid *provinceGrid() const { return m_provinces; }
    ListGrid *cityGrid() const { return m_cities; }

public slots:
    void confirm();
    void addCity();
    void editCity();
    void deleteCity();

private:
    void ReadyCities(int selectId = -1);
    QString currentProvinceId() const;

    TDM &m_dm;
    ListGrid *m_provinces;
    ListGrid *m_cities;
    QString m_result;
};
