#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class TDM;

// The template list ("文档模板管理") in its two ways: management, and the
// choice of a template for a document.

struct ChosenTemplate
{
    int id = -1;
    QString name;
};

// The enabled templates of kind useType for lot type resType (or for every
// lot type); exactly one is taken by itself shortly after the window shows.
// nullopt when none was chosen (also when none fits or the list cannot be
// read, which says so).
std::optional<ChosenTemplate> SelectDocTemplate(QWidget *parent, TDM &dm, int resType, int useType);

// The management list with new, edit and delete.
void ShowWordModelManager(QWidget *parent, TDM &dm);
