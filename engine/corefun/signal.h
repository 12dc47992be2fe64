// Convolution and filtering: the bodies of conv, conv2, deconv, filter and
// addpol, on plain double matrices (filter also takes a single signal).
#pragma once

#include "engine/engine.h"

int core_conv(EngineContext* ctx, int nargin);                // 263
int core_conv2(EngineContext* ctx, int nargin);               // 264: 501 on a break
int core_deconv(EngineContext* ctx, int nargout);             // 265
int core_filter(EngineContext* ctx, int nargin, int nargout); // 266
int core_addpol(EngineContext* ctx);                          // 267
