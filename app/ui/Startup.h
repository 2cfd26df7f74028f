#pragma once

#include <QString>

class TDM;

// Opens the data module on the installation's database. When that fails the
// operator is told "请确认您的程序是否安装正确，或者没有安装MDAC数据访问组件！" and the
// caller ends the program; *detail gets the technical reason for the log.
bool openDataModule(TDM &dm, QString *detail = nullptr);

QString databaseFailureMessage();
