// The builtins through which an application's code talks to the runtime:
// instances, the selection, progress, the modal dialog, idle processing
// and the figure table's current figure, redraw and window title. They
// find the block and the calling instance through the host record.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "runtime/block/instance_block.h"

// vkcall(id, name [, data]): runs public handler `name` of instance id.
int builtin_vkcall(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// The first publichandler record of the instance named exactly name[0,
// length): 0 with *payload its handler's position in words from the start
// of region 2, else 10041.
int find_public_handler(InstanceBlockHeader* block, int32_t instance, const char* name,
                        int32_t length, int32_t* payload);

int builtin_vkcurrentinstance(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_vkinstances(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// vkinstancetitle(id): the title of instance id.
int builtin_vkinstancetitle(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// Raises "vk:badInstanceId" for 10042 and "vk:title" for any other code.
int report_instance_error(EngineContext* ctx, int code);
// vkguicmd([id,] name [, mode]): runs a GUI command, or with the mode
// "enabled" or "checked" asks for its state.
int builtin_vkguicmd(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_vkselect(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// Its data word is the host's std::string with the application's path.
int builtin_vkfilepath(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_progress(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_idlestate(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// vkcurrentlanguage([name]): selects a language by name or code; gives the
// current language's name and the rest of its entry after ';'.
int builtin_vkcurrentlanguage(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

// The options of dialog, which dialogset builds.
extern const OptionDescriptor kDialogOptionTable[];
int builtin_dialogset(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// dialog(prompt or options, values...): asks the host's dialog callback to
// edit the values as source text and gives back what the edit evaluates to.
int builtin_dialog(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

int builtin_currentfigure(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_drawnow(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_figuretitle(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
