// The 3-D scene of the current subplot: its lights, material and drag
// sensors as records of the display list, and the builtins that read and
// move its camera through the camera operations (graphics/model/camera.h).
//
// The workers take their inputs from the top of the stack (the first input
// deepest) and remove them; those with outputs leave them in their place.
// A record's room is tested before its first double is written.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// lightangle(az, el [, colours]): one light per element of az and el
// (radians), white, all of one colour row or each of its row.
int lightangle_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list);
// material(m): 1 to 5 coefficients, the missing ones from 0.8, 1, 3, 1.
int material_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list);
// sensor3(kind, values, id) or (kind1, values1, kind2, values2, id): 'p' a
// plane of 6 values, 's' a sphere of 3; both records fit or neither is
// written.
int sensor3_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list);

// campos, camtarget and camup: "auto", "manual" or a 3-vector in, the
// 1-by-3 field out.
enum class CameraField { position, target, up };
int camera_field_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s,
                        CameraField field);
int camdolly_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
int campan_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
int camorbit_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
int camroll_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
// camzoom(f): the view scale times f, no longer automatic; f finite and
// positive (104 otherwise).
int camzoom_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
// camproj('o'|'orthographic'|'p'|'perspective'), and the projection's name.
int camproj_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s);
// camva(degrees) below 180 (104 otherwise; a vanishing angle is
// orthographic), and the view angle in degrees.
int camva_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s);
