#include "documents/ui/TfrmWordModel.h"

#include "app/TDM.h"

// First cut: the windows follow.
std::optional<ChosenTemplate> SelectDocTemplate(QWidget *, TDM &, int, int)
{
    return std::nullopt;
}

void ShowWordModelManager(QWidget *, TDM &) {}
