/* An old-style extension library for the tests: one small function per
 * family of callbacks and per rule of the calling protocol. Built with
 * OZM_TEST_BOTH_INTERFACES it also exports a version entry of the old
 * interface's number, so that the loader must refuse it. */
#include <stdlib.h>
#include <string.h>

#include "engine/ext/extension_abi.h"

#define FAIL(cb, call)                                                                             \
    do {                                                                                           \
        if (!(call)) return 0;                                                                     \
    } while (0)

/* addm(a, b): a + b, plain matrices of one size, complex when either is. */
static int addm(ExtensionCallbacks* cb, int nargin, int nargout) {
    int32_t m, n, m2, n2;
    double *ar, *ai, *br, *bi, *cr, *ci = NULL;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_matrix(cb, 1, &m, &n, &ar, &ai));
    FAIL(cb, cb->get_matrix(cb, 2, &m2, &n2, &br, &bi));
    if (m != m2 || n != n2) {
        cb->last_error = 20;
        return 0;
    }
    FAIL(cb, cb->push_matrix(cb, m, n, &cr, (ai || bi) ? &ci : NULL));
    for (int32_t k = 0; k < m * n; ++k) {
        cr[k] = ar[k] + br[k];
        if (ci) ci[k] = (ai ? ai[k] : 0) + (bi ? bi[k] : 0);
    }
    return 1;
}

/* shout(text): the text in capitals, through a string buffer. */
static int shout(ExtensionCallbacks* cb, int nargin, int nargout) {
    char *text, *out;
    int32_t len, room;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_string(cb, 1, &text, &len));
    room = len + 10;
    FAIL(cb, cb->push_string_buffer(cb, &room, &out));
    for (int32_t k = 0; k < len; ++k)
        out[k] = (text[k] >= 'a' && text[k] <= 'z') ? (char)(text[k] - 32) : text[k];
    cb->pending = len;
    return cb->finish_string(cb);
}

/* pending(which): 1 pushes a matrix while a string buffer is open, 2
 * finishes a string that was never opened; both must fail with 12. */
static int pending(ExtensionCallbacks* cb, int nargin, int nargout) {
    double which, im, *re;
    char* buffer;
    int32_t n = 4;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_scalar(cb, 1, &which, &im));
    if (which == 2) return cb->finish_string(cb);
    FAIL(cb, cb->push_string_buffer(cb, &n, &buffer));
    return cb->push_matrix(cb, 1, 1, &re, NULL);
}

/* scratch(n): takes n bytes of scratch, fills them and gives their sum;
 * then pushes a matrix that must not cover them. */
static int scratch(ExtensionCallbacks* cb, int nargin, int nargout) {
    double n, im, *re;
    unsigned char* s;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_scalar(cb, 1, &n, &im));
    s = (unsigned char*)cb->take_scratch(cb, (int64_t)n);
    if (s == NULL) return 0;
    for (int64_t k = 0; k < (int64_t)n; ++k)
        s[k] = 1;
    FAIL(cb, cb->push_matrix(cb, 1, 1, &re, NULL));
    re[0] = 0;
    for (int64_t k = 0; k < (int64_t)n; ++k)
        re[0] += s[k];
    return 1;
}

/* say(text): the text as a line, then two lines written by lines. */
static int say(ExtensionCallbacks* cb, int nargin, int nargout) {
    char* text;
    int32_t len;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_string(cb, 1, &text, &len));
    if (cb->print_line(cb, text) != 0) return 0;
    return cb->write_text(cb, 1, "a\nb", -1, 1);
}

/* typed(x): a copy of any array, and 100 x class + element size. */
static int typed(ExtensionCallbacks* cb, int nargin, int nargout) {
    int ndims, size, cls;
    int32_t dims[OZM_EXT_MAX_DIMS];
    void *data, *out;
    double* re;
    int64_t count = 1;
    (void)nargin;
    FAIL(cb, cb->arg_info(cb, 1, &ndims, dims, &size, &cls, &data));
    if (cls == EXT_NULL) {
        FAIL(cb, cb->push_null(cb));
    } else {
        for (int k = 0; k < ndims; ++k)
            count *= dims[k];
        FAIL(cb, cb->push_typed_array(cb, ndims, dims, size, cls, &out));
        if (count > 0) memcpy(out, data, (size_t)(count * size * (cls == EXT_COMPLEX ? 2 : 1)));
    }
    if (nargout < 2) return 1;
    FAIL(cb, cb->push_matrix(cb, 1, 1, &re, NULL));
    re[0] = 100 * cls + size;
    return cb->reverse_outputs(cb);
}

/* fit(extra): the int32 row that just fits, or extra elements more. */
static int fit(ExtensionCallbacks* cb, int nargin, int nargout) {
    double extra, im;
    int32_t dims[3] = {1, -1, 1};
    void* data;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_scalar(cb, 1, &extra, &im));
    FAIL(cb, cb->push_typed_array(cb, 3, dims, 4, EXT_SIGNED, &data));
    if (cb->pushed != 0) return 0; /* a -1 dimension pushes nothing */
    dims[1] += (int32_t)extra;
    FAIL(cb, cb->push_typed_array(cb, 3, dims, 4, EXT_SIGNED, &data));
    for (int32_t k = 0; k < dims[1]; ++k)
        ((int32_t*)data)[k] = k;
    return 1;
}

/* refs(s, sa): s is {a: numbers, b: list}, sa a struct array with field v.
 * Gives the field names of s joined by ',' and
 * sum(s.a) + 10 x numel(s.b) + s.b{2} + 1000 x sa(2).v. */
static int refs(ExtensionCallbacks* cb, int nargin, int nargout) {
    ExtValueRef s, sa, a, b, item, v;
    int64_t fields, items;
    int ndims, size, cls;
    int32_t dims[OZM_EXT_MAX_DIMS];
    void* data;
    char names[80] = "", name[32], *out;
    double total = 0, *re;
    int32_t room = 80;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_value_ref(cb, 1, &s));
    FAIL(cb, cb->get_value_ref(cb, 2, &sa));
    FAIL(cb, cb->ref_count(cb, &s, &fields));
    for (int k = 1; k <= fields; ++k) {
        FAIL(cb, cb->ref_field_name(cb, &s, k, name));
        if (k > 1) strcat(names, ",");
        strcat(names, name);
    }
    FAIL(cb, cb->ref_field(cb, &s, "a", &a));
    FAIL(cb, cb->ref_matrix(cb, &a, &ndims, dims, &size, &cls, &data));
    for (int k = 0; k < dims[0] * dims[1]; ++k)
        total += ((double*)data)[k];
    FAIL(cb, cb->ref_field(cb, &s, "b", &b));
    FAIL(cb, cb->ref_count(cb, &b, &items));
    total += 10 * (double)items;
    FAIL(cb, cb->ref_list_item(cb, &b, 2, &item));
    FAIL(cb, cb->ref_matrix(cb, &item, &ndims, dims, &size, &cls, &data));
    total += ((double*)data)[0];
    FAIL(cb, cb->ref_array_field(cb, &sa, 2, "v", &v));
    FAIL(cb, cb->ref_matrix(cb, &v, &ndims, dims, &size, &cls, &data));
    total += 1000 * ((double*)data)[0];
    FAIL(cb, cb->push_matrix(cb, 1, 1, &re, NULL));
    re[0] = total;
    FAIL(cb, cb->push_string_buffer(cb, &room, &out));
    memcpy(out, names, strlen(names));
    cb->pending = (int32_t)strlen(names);
    FAIL(cb, cb->finish_string(cb));
    return cb->reverse_outputs(cb);
}

static int push_number(ExtensionCallbacks* cb, double x) {
    double* re;
    FAIL(cb, cb->push_matrix(cb, 1, 1, &re, NULL));
    re[0] = x;
    return 1;
}

/* build(): {list: {1, null}, arr: a 1-by-2 struct array of {v: 1}, {v: 2}}. */
static int build(ExtensionCallbacks* cb, int nargin, int nargout) {
    const int32_t dims[2] = {1, 2};
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->push_empty_struct(cb));
    FAIL(cb, cb->push_empty_list(cb));
    FAIL(cb, push_number(cb, 1));
    FAIL(cb, cb->list_append(cb));
    FAIL(cb, cb->push_null(cb));
    FAIL(cb, cb->list_append(cb));
    FAIL(cb, cb->struct_set_field(cb, "list"));
    FAIL(cb, cb->push_empty_list(cb));
    for (int k = 1; k <= 2; ++k) {
        FAIL(cb, cb->push_empty_struct(cb));
        FAIL(cb, push_number(cb, k));
        FAIL(cb, cb->struct_set_field(cb, "v"));
        FAIL(cb, cb->list_append(cb));
    }
    FAIL(cb, cb->struct_array_from_list(cb, 2, dims));
    return cb->struct_set_field(cb, "arr");
}

/* fail(): raises an error of its own identifier. */
static int fail(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)nargin;
    (void)nargout;
    return cb->raise_error(cb, "ext:failed", "it failed");
}

/* scal(x): 2x as a complex scalar, and whether x's real part is positive. */
static int scal(ExtensionCallbacks* cb, int nargin, int nargout) {
    double re, im;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_scalar(cb, 1, &re, &im));
    FAIL(cb, cb->push_logical(cb, re > 0));
    FAIL(cb, cb->push_complex(cb, 2 * re, 2 * im));
    return 1;
}

/* blk(): an object of the library's class holding the bytes 1..8;
 * blk(obj): the sum of its bytes. */
static int blk(ExtensionCallbacks* cb, int nargin, int nargout) {
    unsigned char* data;
    int32_t n;
    double sum = 0;
    (void)nargout;
    if (nargin == 0) {
        FAIL(cb, cb->push_block(cb, 8, (void**)&data));
        for (int k = 0; k < 8; ++k)
            data[k] = (unsigned char)(k + 1);
        return 1;
    }
    FAIL(cb, cb->get_block(cb, 1, &n, (void**)&data));
    for (int32_t k = 0; k < n; ++k)
        sum += data[k];
    return push_number(cb, sum);
}

static int push_text(ExtensionCallbacks* cb, const char* text) {
    char* out;
    int32_t n = (int32_t)strlen(text);
    FAIL(cb, cb->push_string_buffer(cb, &n, &out));
    memcpy(out, text, strlen(text));
    return cb->finish_string(cb);
}

/* upd(field): the struct {a: 1, b: 2} with `field` set to 7 by the update
 * callback (109 when it names no field); with a second argument the struct
 * comes first and the update takes the odd arrangement. */
static int upd(ExtensionCallbacks* cb, int nargin, int nargout) {
    char* field;
    int32_t len;
    (void)nargout;
    FAIL(cb, cb->get_string(cb, 1, &field, &len));
    if (nargin == 2) {
        FAIL(cb, cb->push_empty_struct(cb));
        FAIL(cb, push_number(cb, 1));
        FAIL(cb, cb->struct_set_field(cb, "a"));
        FAIL(cb, push_text(cb, field));
        FAIL(cb, push_number(cb, 7));
        FAIL(cb, push_number(cb, 0)); /* the value on top that goes */
        return cb->struct_update(cb, 3);
    }
    FAIL(cb, push_text(cb, field));
    FAIL(cb, push_number(cb, 7));
    FAIL(cb, cb->push_empty_struct(cb));
    FAIL(cb, push_number(cb, 1));
    FAIL(cb, cb->struct_set_field(cb, "a"));
    FAIL(cb, push_number(cb, 2));
    FAIL(cb, cb->struct_set_field(cb, "b"));
    return cb->struct_update(cb, 2);
}

static int brk(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->poll_break(cb));
    return push_number(cb, 1);
}

/* defer(f, x...): calls f(x...) after the instruction, through the
 * exported records of its arguments. */
static void* deferred_buffer;
static int defer(ExtensionCallbacks* cb, int nargin, int nargout) {
    int64_t bytes;
    DeferApi* api;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->arg_sizes(cb, 1, 1, &bytes));
    free(deferred_buffer);
    deferred_buffer = malloc((size_t)bytes);
    FAIL(cb, cb->arg_refs(cb, 1, 1, deferred_buffer));
    api = (DeferApi*)deferred_buffer;
    if (!api->defer_value(*api, api + 1)) {
        cb->last_error = 3;
        return 0;
    }
    return 1;
}

/* rev(): outputs 1 and 2, pushed in their order and then reversed. */
static int rev(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)nargin;
    (void)nargout;
    FAIL(cb, push_number(cb, 1));
    FAIL(cb, push_number(cb, 2));
    return cb->reverse_outputs(cb);
}

/* nb(): counts its calls in a named block. */
static int nb(ExtensionCallbacks* cb, int nargin, int nargout) {
    double* count;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->named_block(cb, "ext:calls", 8, (void**)&count));
    *count += 1;
    return push_number(cb, *count);
}

/* readln(): asks for lines of standard input until one is not "more", and
 * gives that one. */
static int readln(ExtensionCallbacks* cb, int nargin, int nargout) {
    char* line;
    int32_t len;
    (void)nargout;
    if (nargin == 0) return 2;
    FAIL(cb, cb->get_string(cb, nargin, &line, &len));
    if (len == 4 && memcmp(line, "more", 4) == 0) return 2;
    return push_text(cb, line);
}

/* meth(x): a method; x + 1. */
static int meth(ExtensionCallbacks* cb, int nargin, int nargout) {
    double x, im;
    (void)nargin;
    (void)nargout;
    FAIL(cb, cb->get_scalar(cb, 1, &x, &im));
    return push_number(cb, x + 1);
}

static int quiet(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)cb;
    (void)nargin;
    (void)nargout;
    return 1;
}

/* few(): one output, whatever is asked for. */
static int few(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)nargin;
    (void)nargout;
    return push_number(cb, 1);
}

static int nocode(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)cb;
    (void)nargin;
    (void)nargout;
    return 0;
}

/* named(x, ...): nargin, then the number of fields of its last argument
 * and the value of its field "alpha" as 100 nargin + 10 fields + alpha. */
static int named(ExtensionCallbacks* cb, int nargin, int nargout) {
    ExtValueRef s, alpha;
    int64_t fields;
    int ndims, size, cls;
    int32_t dims[OZM_EXT_MAX_DIMS];
    void* data;
    (void)nargout;
    FAIL(cb, cb->get_value_ref(cb, nargin, &s));
    FAIL(cb, cb->ref_count(cb, &s, &fields));
    FAIL(cb, cb->ref_field(cb, &s, "alpha", &alpha));
    FAIL(cb, cb->ref_matrix(cb, &alpha, &ndims, dims, &size, &cls, &data));
    return push_number(cb, 100 * nargin + 10 * (double)fields + ((double*)data)[0]);
}

/* readnamed(...): asks for a line of standard input. */
static int readnamed(ExtensionCallbacks* cb, int nargin, int nargout) {
    (void)cb;
    (void)nargin;
    (void)nargout;
    return 2;
}

static const ExtensionDescriptor kDescriptors[] = {
    {"addm", addm, 2, 2, 0, 1},       {"shout", shout, 1, 1, 0, 1},
    {"pending", pending, 1, 1, 0, 1}, {"scratch", scratch, 1, 1, 0, 1},
    {"say", say, 1, 1, 0, 0},         {"typed", typed, 1, 1, 0, 2},
    {"fit", fit, 1, 1, 0, 1},         {"refs", refs, 2, 2, 0, 2},
    {"build", build, 0, 0, 0, 1},     {"fail", fail, 0, 0, 0, 0},
    {"scal", scal, 1, 1, 0, 2},       {"blk", blk, 0, 1, 0, 1},
    {"upd", upd, 1, 2, 0, 1},         {"brk", brk, 0, 0, 0, 1},
    {"defer", defer, 1, 64, 0, 0},    {"rev", rev, 0, 0, 0, 2},
    {"nb", nb, 0, 0, 0, 1},           {"readln", readln, 0, 1, 0, 1},
    {"<meth", meth, 1, 1, 0, 1},      {"quiet", quiet, 0, 0, 0, 0},
    {"few", few, 0, 0, 0, 2},         {"nocode", nocode, 0, 0, 0, 0},
    {"named", named, 1, 65, 0, 1},    {"readnamed", readnamed, 0, 65, 0, 0},
    {"+write", quiet, 0, 0, 0, 0}, /* not a function name: dropped */
};

int InstallFn(ExtensionCallbacks* cb, const ExtensionDescriptor** descriptors) {
    if (cb->tag62 != 62 || cb->tag63 != 63) return 0;
    *descriptors = kDescriptors;
    return (int)(sizeof kDescriptors / sizeof kDescriptors[0]);
}

void ShutdownFn(void) {}

#ifdef OZM_TEST_BOTH_INTERFACES
int GetOZMExtensionsVersion(void) {
    return 63000;
}
void InstallOZMExtensions(OzmEngine* e, int code, const OzmBuiltinRecord** table) {
    (void)e;
    (void)code;
    *table = NULL;
}
#endif
