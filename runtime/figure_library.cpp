// The figure table. Its builtins (figure, drawnow, currentfigure,
// figuretitle, vkload) join it as they are written; the order is part of
// saved applications. It lives with the runtime, whose instances its
// builtins make and show.
#include "runtime/figure_library.h"

#include "runtime/languages.h"

const BuiltinRecord kFigureLibraryTable[] = {
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
    {handler_address(builtin_vkload), 0, 0, "vkload", 1, 1, 0, 1},
    BuiltinRecord{},
};
