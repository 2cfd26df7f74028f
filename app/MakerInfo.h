#pragma once

#include <QString>

// Where the maker of the program can be reached: the web site that hosts the
// on-line tutorials and the support mailbox. Both are settings of the
// [Maker] group of Quillon.ini beside the program, so a reseller can point
// them elsewhere without a new build.
namespace MakerInfo {

// Full path of the settings file (ExePath + "Quillon.ini").
QString settingsFile();

// The maker's web address, always ending with "/".
QString webSite();

// The support mailbox (address only, no "mailto:").
QString supportMail();

// The web site joined with a page path by exactly one "/".
QString helpUrl(const QString &path);

// Base address of the on-line update files ([Maker] UpdateSite, by default
// the web site), always ending with "/".
QString updateSite();

// The separate updater program ([Maker] Updater; a relative path counts from
// the installation folder). By default ExePath + "PServerUpdate".
QString updaterProgram();

} // namespace MakerInfo
