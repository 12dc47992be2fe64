// The geometry builtins of the engine's main table: Delaunay triangulation
// and Voronoi diagrams of point sets in any dimension, point location in a
// triangulation and scattered-data interpolation.
#pragma once

#include "engine/builtin.h"

int builtin_delaunayn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_delaunay(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_voronoin(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_voronoi(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_tsearchn(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
int builtin_griddatan(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// tsearch ('t') and griddata ('g').
int builtin_griddata(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
