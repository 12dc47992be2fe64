// The figure table. Its builtins (figure, drawnow, currentfigure,
// figuretitle, vkload) join it as they are written; the order is part of
// saved applications.
#include "graphics/commands/figure_library.h"

const BuiltinRecord kFigureLibraryTable[] = {
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
    BuiltinRecord{},
};
