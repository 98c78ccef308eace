#include "canvas/GraphicsAtom.h"
#include "querydocs/Query.h"
#include "utilsqt/FileDialogs.h"
