#pragma once

// The shared routines of the program in one include (the window helpers are
// in app/ui/PubUi.h).
#include "app/Capitals.h"
#include "app/FileUtil.h"
#include "app/ImageUtil.h"
#include "app/NetUtil.h"
#include "app/Pinyin.h"
#include "app/Scramble.h"
#include "app/TextUtil.h"
#include "app/XlsxExport.h"
