// Until the error records exist: the few operations on them that the
// interpreter calls, under their final names and signatures. Replaced by
// engine/core/errors.h, which this file and errors_standin.cpp give way to.
#pragma once

#include "engine/engine.h"

void err_set_location(EngineContext* ctx, int code, int line);
int err_set_message(EngineContext* ctx, int code, const char* text, int len, bool with_location);
void err_commit(EngineContext* ctx);
int err_format(EngineContext* ctx, int code, int variable, int32_t symbol, int number,
               const char* text);
int err_get_text(EngineContext* ctx, int code, char* dst, bool commit, int cap, int* len);
int err_display(EngineContext* ctx, int code, bool commit);
const char* error_record_text(EngineContext* ctx, int32_t cell, int* code);
