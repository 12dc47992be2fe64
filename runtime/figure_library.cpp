// The figure table: drawnow, currentfigure, figuretitle, vkload and
// figure, in this order, which is part of saved applications. It lies with the runtime, whose
// instance records its builtins read and whose instances they make.
#include "runtime/figure_library.h"

#include "runtime/graphics_frame.h"
#include "runtime/instance_builtins.h"
#include "runtime/languages.h"

const BuiltinRecord kFigureLibraryTable[] = {
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
    {handler_address(builtin_drawnow), 0, 0, "drawnow", 0, 1, 0, 0},
    {handler_address(builtin_currentfigure), 0, 0, "currentfigure", 0, 1, 0, 1},
    {handler_address(builtin_figuretitle), 0, 0, "figuretitle", 1, 1, 0, 0},
    {handler_address(builtin_vkload), 0, 0, "vkload", 1, 1, 0, 1},
    {handler_address(builtin_figure), 0, 0, "figure", 0, 1, 0, 1},
    BuiltinRecord{},
};
