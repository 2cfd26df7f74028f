#pragma once

#include <QString>

#include <functional>

// The applause after a deal: Img/CJZS.wav played once, quietly giving up
// when there is no file or no sound device.
namespace Applause {

// The file the desk plays.
QString file();
void play();

// Tests: every request goes to the hook instead of the sound device.
void setHook(std::function<void(const QString &file)> hook);

} // namespace Applause
