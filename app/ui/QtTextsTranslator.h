#pragma once

#include <QTranslator>

// Chinese for the few texts of Qt's own dialogs that Qt's Chinese catalogue
// leaves out: Qt 6 asks for the file dialog's type texts ("Folder", "Drive"
// …) under the icon provider, where qtbase_zh_CN has none. Installed after
// Qt's catalogue, so it is asked first and answers only these.
class QtTextsTranslator : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
