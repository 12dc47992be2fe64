/* The binary interface between the engine and extension libraries: shared
 * objects in the folder "VKRuntimeExt" (or "OZMExt") next to the executable.
 * This header is C and holds no engine internals; a library includes it and
 * nothing else of the engine.
 *
 * Two interfaces exist. A new-style library exports
 *   int  GetOZMExtensionsVersion(void);   must return OZM_EXTENSIONS_VERSION
 *   void InstallOZMExtensions(OzmEngine*, int, const OzmBuiltinRecord**);
 *   void ShutdownOZMExtensions(void);     recorded, never called
 * receives the engine, calls it through the API table (OZM_API) and hands
 * back a table of builtin records ended by an empty name. A library whose
 * version entry answers another number is refused.
 *
 * An old-style library exports
 *   int  InstallFn(ExtensionCallbacks*, const ExtensionDescriptor**);
 *   void ShutdownFn(void);                recorded, never called
 * and describes its functions by descriptors; each function is called as
 * fn(callbacks, nargin, nargout) and reaches its arguments and results only
 * through the callback record. It returns 1 for success, 0 for failure (the
 * record's last_error holds the code) or 2 to receive a line of standard
 * input as one more, last argument.
 *
 * Every address is 64 bits wide; nothing here is stored in files. */
#ifndef OZM_EXTENSION_ABI_H
#define OZM_EXTENSION_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface. A library built for another layout answers
 * another number and is not loaded. */
#define OZM_EXTENSIONS_VERSION 64001

/* The second argument of InstallOZMExtensions. */
#define OZM_INSTALL_CODE 97

/* The engine: opaque, but its first member is the API table of
 * OZM_API_SLOTS function addresses, in the order of OzmApiSlotIndex. */
typedef struct OzmEngine OzmEngine;
typedef void (*OzmApiSlot)(void);

enum OzmApiSlotIndex {
#define X(slot, name) OZM_API_##name = slot,
#include "engine/core/api_slots.def"
#undef X
    OZM_API_SLOTS = 132
};

/* The function in slot `slot`, as the function type `type`. Each slot takes
 * the arguments of the engine function of its name; the types below cover
 * the slots that libraries use most. */
#define OZM_API(engine, slot, type) ((type)(((const OzmApiSlot*)(engine))[slot]))

typedef int (*OzmPushRealFn)(OzmEngine* e, double x);
typedef int (*OzmArgGetRealScalarFn)(OzmEngine* e, int position, double* x);
typedef int (*OzmStackDropBelowFn)(OzmEngine* e, int keep, int remove);
typedef int (*OzmPushStringBytesFn)(OzmEngine* e, int32_t n, const char* text);
typedef int (*OzmErrRaiseIdFn)(OzmEngine* e, const char* identifier, int id_len,
                               const char* message, int msg_len);

/* Builtin records of new-style tables (the engine's own layout). */
typedef int (*OzmBuiltinHandler)(OzmEngine* e, int nargin, int nargout, uintptr_t selector);
typedef struct OzmBuiltinRecord {
    const void* handler;                      /* OzmBuiltinHandler; null for markers */
    uintptr_t selector;                       /* handed to the handler */
    int32_t cls;                              /* 0 function, -k constructor of class k, +k method */
    char name[32];                            /* NUL-terminated unless 32 characters long */
    uint8_t min_in, max_in, min_out, max_out; /* 64 or more: any number */
} OzmBuiltinRecord;

/* Deferred calls: work that library code hands to the interpreter, run
 * between two instructions. A function entry is called as fn(engine,
 * argument); a value entry is a buffer of exported records (below) whose
 * first record is a function value and the others its arguments. Both
 * return 0 when 16 entries are queued already. */
typedef OzmEngine* (*OzmResolverFn)(uintptr_t handle);
typedef void (*OzmDeferredFn)(OzmEngine* e, uintptr_t argument);
typedef struct DeferApi DeferApi;
struct DeferApi {
    OzmResolverFn resolver; /* null: handle is the engine itself */
    int (*defer_call)(DeferApi api, OzmDeferredFn fn, uintptr_t argument);
    int (*defer_value)(DeferApi api, const void* buffer);
    uintptr_t handle;
};

/* Exported argument records, as API slot 131 (ext_export_args) and the
 * callback arg_refs write them: {int32 count; int32 0}, then count + 1 value
 * records {uint32 flags; int32 size; int32 kind; int32 name; size x 8 bytes}.
 * Slot 130 (ext_args_size) and the callback arg_sizes give the bytes to
 * reserve. */
typedef int (*OzmGetDeferApiFn)(OzmEngine* e, DeferApi* api);
typedef int (*OzmArgsSizeFn)(OzmEngine* e, int position, int count, int64_t* bytes);
typedef int (*OzmExportArgsFn)(OzmEngine* e, int position, int count, DeferApi* api, void* records);

/* Old style. */
typedef struct ExtensionCallbacks ExtensionCallbacks;
typedef int (*ExtFunction)(ExtensionCallbacks* cb, int nargin, int nargout);

typedef struct ExtensionDescriptor {
    char name[32]; /* a leading '<' makes the function a method */
    ExtFunction function;
    int32_t min_in, max_in, min_out, max_out;
} ExtensionDescriptor;

/* A reference to an argument or to an item inside one. */
enum ExtRefKind {
    EXT_REF_NONE = 0,
    EXT_REF_ARRAY = 1,
    EXT_REF_LIST = 2,
    EXT_REF_STRUCT = 3,
    EXT_REF_STRUCT_ARRAY = 4
};
typedef struct ExtValueRef {
    int32_t kind;
    const void* descriptor;
    void* data;
} ExtValueRef;

/* Element classes of arg_info, ref_matrix and push_typed_array. */
enum ExtElementClass {
    EXT_SIGNED = 0,
    EXT_UNSIGNED = 1,
    EXT_REAL = 2,
    EXT_COMPLEX = 3,
    EXT_CHAR = 4,
    EXT_LOGICAL = 5,
    EXT_NULL = 6
};

#define OZM_EXT_MAX_DIMS 16

/* One record per call. Arguments are numbered 1 to nargin. Callbacks return
 * 1 for success and 0 for failure with the code in last_error (take_scratch
 * returns null, print_line its write status). Every callback that pushes a
 * value fails with 12 while a string buffer is pending, and with 3 when the
 * value would cover scratch already taken. Addresses handed out stay valid
 * until the next callback that changes the stack. */
struct ExtensionCallbacks {
    int32_t tag62; /* 62 */
    int32_t tag63; /* 63 */
    int (*get_matrix)(ExtensionCallbacks* cb, int i, int32_t* rows, int32_t* cols, double** re,
                      double** im);
    int (*get_string)(ExtensionCallbacks* cb, int i, char** text, int32_t* len);
    int (*push_matrix)(ExtensionCallbacks* cb, int32_t m, int32_t n, double** re, double** im);
    int (*push_string_buffer)(ExtensionCallbacks* cb, int32_t* n, char** buffer);
    int (*finish_string)(ExtensionCallbacks* cb);
    void* (*take_scratch)(ExtensionCallbacks* cb, int64_t n);
    int (*print_line)(ExtensionCallbacks* cb, const char* text);
    int (*arg_info)(ExtensionCallbacks* cb, int i, int* ndims, int32_t* dims, int* elem_size,
                    int* cls, void** data);
    int (*push_typed_array)(ExtensionCallbacks* cb, int ndims, int32_t* dims, int elem_size,
                            int cls, void** data);
    int (*get_value_ref)(ExtensionCallbacks* cb, int i, ExtValueRef* ref);
    int (*ref_matrix)(ExtensionCallbacks* cb, const ExtValueRef* ref, int* ndims, int32_t* dims,
                      int* elem_size, int* cls, void** data);
    int (*ref_count)(ExtensionCallbacks* cb, const ExtValueRef* ref, int64_t* n);
    int (*ref_list_item)(ExtensionCallbacks* cb, const ExtValueRef* ref, int64_t i,
                         ExtValueRef* item);
    int (*ref_field_name)(ExtensionCallbacks* cb, const ExtValueRef* ref, int i, char* buffer32);
    int (*ref_field)(ExtensionCallbacks* cb, const ExtValueRef* ref, const char* name,
                     ExtValueRef* item);
    int (*ref_array_field)(ExtensionCallbacks* cb, const ExtValueRef* ref, int64_t i,
                           const char* name, ExtValueRef* item);
    int (*push_null)(ExtensionCallbacks* cb);
    int (*push_empty_list)(ExtensionCallbacks* cb);
    int (*list_append)(ExtensionCallbacks* cb);
    int (*push_empty_struct)(ExtensionCallbacks* cb);
    int (*struct_set_field)(ExtensionCallbacks* cb, const char* name);
    int (*struct_array_from_list)(ExtensionCallbacks* cb, int ndims, const int32_t* dims);
    int (*write_text)(ExtensionCallbacks* cb, int fd, const char* text, int len, int by_lines);
    int (*raise_error)(ExtensionCallbacks* cb, const char* identifier, const char* message);
    int (*get_scalar)(ExtensionCallbacks* cb, int i, double* re, double* im);
    int (*push_block)(ExtensionCallbacks* cb, int32_t n, void** data);
    int (*get_block)(ExtensionCallbacks* cb, int i, int32_t* n, void** data);
    int (*struct_update)(ExtensionCallbacks* cb, int n);
    int (*push_complex)(ExtensionCallbacks* cb, double re, double im);
    int (*push_logical)(ExtensionCallbacks* cb, int b);
    int (*poll_break)(ExtensionCallbacks* cb);
    int (*arg_sizes)(ExtensionCallbacks* cb, int i, int j, int64_t* bytes);
    int (*arg_refs)(ExtensionCallbacks* cb, int i, int j, void* out);
    int (*reverse_outputs)(ExtensionCallbacks* cb);
    int (*named_block)(ExtensionCallbacks* cb, const char* name, int32_t size, void** data);

    OzmEngine* engine;
    int32_t nargin;  /* arguments of this call */
    int32_t nargout; /* outputs wanted (0 for a statement call) */
    int32_t pushed;  /* outputs pushed so far */
    int32_t last_error;
    int32_t pending; /* length of the open string buffer; -1 when none */
    int32_t reserved;
    uint8_t* scratch;      /* start of the free part of the data stack */
    int64_t scratch_bytes; /* scratch left */
};

#define OZM_EXT_CALLBACKS 35

#ifdef __cplusplus
}
#endif

#endif /* OZM_EXTENSION_ABI_H */
