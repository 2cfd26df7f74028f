/*
 * Keeps a replaceable end hook and a flag that records that EndProgram ran. Setting a hook clears
 * the flag, so each test starts over.
 */
#include "app/ui/ProgramEnd.h"

#include <QCoreApplication>

namespace {
std::function<void()> &hook()
{
    static std::function<void()> h;
    return h;
}
bool g_ending = false;
} // namespace

void EndProgram()
{
    g_ending = true;
    if (hook()) {
        hook()();
        return;
    }
    QCoreApplication::exit(0);
}

void setProgramEndHook(std::function<void()> h)
{
    hook() = std::move(h);
    g_ending = false;
}

bool programEnding()
{
    return g_ending;
}
