#pragma once

#include <QString>

class QApplication;
class TDM;

// Makes the program Chinese for everything Qt itself shows: the default
// locale (numbers, dates, calendars, file type names) is Chinese (China),
// Qt's dialogs take qtbase_zh_CN plus the few texts it lacks, and file
// dialogs write sizes and dates in that locale. Called once, right after the
// application object is made.
void useChineseLocale(QApplication &app);

// Opens the data module on the installation's database. When that fails the
// operator is told "请确认您的程序是否安装正确，或者没有安装MDAC数据访问组件！" (or, for a
// database server that refuses the connection, "数据库服务器拒绝连接：" and the
// server's reason) and the caller ends the program; *detail gets the
// technical reason for the log.
bool openDataModule(TDM &dm, QString *detail = nullptr);

QString databaseFailureMessage();
