// The argument work that pdf, cdf, icdf and random share: the name and the
// numeric arguments with scalar expansion.
#pragma once

#include "engine/builtin.h"

// The distribution named by the text at `position`: 47 for a value that is
// not text, 109 for an unknown name.
int read_distribution_name(EngineContext* ctx, int position, int* id);

// The top n values as double arrays with scalar expansion (operand i at
// position i, read at index k * step[i]); values of other numeric classes
// are converted to double first. `wrong_type` is the code when nothing
// could be converted; 20 for sizes that disagree.
struct NumericArgs {
    int ndims;
    int32_t dims[kMaxDims];
    int64_t count;
    double* re[3];
    uint8_t step[3];
};
int read_numeric_args(EngineContext* ctx, int n, int wrong_type, NumericArgs* args);
