// The engine's own builtin table. Its "+errmsgtable" record attaches the
// engine's error table, whose address the record's handler field holds.
#include "system/engine_library.h"
#include "engine/core/errors.h"
#include "engine/core/hooks.h"
#include "engine/corefun/bitfuns.h"
#include "engine/corefun/dump.h"
#include "engine/corefun/engine_queries.h"
#include "engine/corefun/evalfuns.h"
#include "engine/corefun/funvalues.h"
#include "engine/corefun/resume.h"
#include "engine/textio/encodings.h"
#include "engine/textio/files.h"
#include "engine/textio/unicode.h"
#include "numlib/fft/fft.h"
#include "numlib/intclass/intclass.h"
#include "numlib/linalg/linalg.h"
#include "numlib/ode/ode.h"
#include "numlib/optim/optim.h"
#include "numlib/poly/poly.h"
#include "numlib/quad/quad.h"

// Records are read in order up to the value-initialized BuiltinRecord{} that ends the table.
// Records named with '+', '!' or '@' carry no builtin handler: "+errmsgtable" holds the error
// table and the other two hold null. The builtins that follow "@OZM" come after that group record.
// Many builtins share one handler and differ only in the second field, a character or ode_method
// value, for example 'e', 'd', 'E' and 'D' for the four base64 and base32 records, which lets that
// handler tell its variants apart. ispc and ismac both carry 'f', and isunix carries 't'.
const BuiltinRecord kEngineLibraryTable[] = {
    {kEngineErrorTable, 0, 0, "+errmsgtable", 0, 0, 0, 0},
    {nullptr, 0, 0, "!OZM", 0, 0, 0, 0},
    {handler_address(builtin_split), 0, 0, "split", 2, 2, 1, 1},
    {handler_address(builtin_findstr), 0, 0, "findstr", 2, 2, 1, 1},
    {handler_address(builtin_str2obj), 0, 0, "str2obj", 1, 1, 1, 64},
    {handler_address(builtin_apply), 0, 0, "apply", 2, 4, 0, 1},
    {handler_address(builtin_map), 'm', 0, "map", 2, 64, 0, 64},
    {handler_address(builtin_map), 'c', 0, "cellfun", 2, 64, 1, 1},
    {handler_address(builtin_arrayfun), 0, 0, "arrayfun", 2, 64, 0, 64},
    {handler_address(builtin_fevalx), 0, 0, "fevalx", 1, 6, 0, 5},
    {handler_address(builtin_fionread), 0, 0, "fionread", 1, 1, 1, 1},
    {handler_address(builtin_base64), 'e', 0, "base64encode", 1, 1, 1, 1},
    {handler_address(builtin_base64), 'd', 0, "base64decode", 1, 1, 1, 1},
    {handler_address(builtin_base64), 'E', 0, "base32encode", 1, 1, 1, 1},
    {handler_address(builtin_base64), 'D', 0, "base32decode", 1, 1, 1, 1},
    {handler_address(builtin_digest), 'm', 0, "md5", 1, 65, 1, 1},
    {handler_address(builtin_digest), 's', 0, "sha1", 1, 65, 1, 1},
    {handler_address(builtin_hmac), 0, 0, "hmac", 3, 65, 1, 1},
    {handler_address(builtin_bitop), '&', 0, "bitand", 2, 2, 1, 1},
    {handler_address(builtin_bitop), '|', 0, "bitor", 2, 2, 1, 1},
    {handler_address(builtin_bitop), '^', 0, "bitxor", 2, 2, 1, 1},
    {handler_address(builtin_bitget), 0, 0, "bitget", 2, 2, 1, 1},
    {handler_address(builtin_bitset), 0, 0, "bitset", 2, 3, 1, 1},
    {handler_address(builtin_bitcmp), 0, 0, "bitcmp", 1, 2, 1, 1},
    {handler_address(builtin_bitshift), 0, 0, "bitshift", 2, 3, 1, 1},
    {handler_address(builtin_bitreduce), '&', 0, "bitall", 1, 2, 1, 1},
    {handler_address(builtin_bitreduce), '|', 0, "bitany", 1, 2, 1, 1},
    {handler_address(builtin_graycode), 'g', 0, "graycode", 1, 1, 1, 1},
    {handler_address(builtin_graycode), 'i', 0, "igraycode", 1, 1, 1, 1},
    {handler_address(builtin_svd), 0, 0, "svd", 1, 2, 1, 3},
    {handler_address(builtin_rank_cond), 'r', 0, "rank", 1, 65, 1, 1},
    {handler_address(builtin_rank_cond), 'c', 0, "cond", 1, 1, 1, 1},
    {handler_address(builtin_pinv), 0, 0, "pinv", 1, 65, 1, 1},
    {handler_address(builtin_orth_null), 'o', 0, "orth", 1, 65, 1, 1},
    {handler_address(builtin_orth_null), 'n', 0, "null", 0, 65, 1, 1},
    {handler_address(builtin_norm), 0, 0, "norm", 1, 2, 1, 1},
    {handler_address(builtin_lu), 0, 0, "lu", 1, 1, 1, 3},
    {handler_address(builtin_qr), 0, 0, "qr", 1, 2, 1, 3},
    {handler_address(builtin_chol), 0, 0, "chol", 1, 1, 1, 1},
    {handler_address(builtin_hess), 0, 0, "hess", 1, 1, 1, 2},
    {handler_address(builtin_householder), 0, 0, "householder", 1, 1, 1, 2},
    {handler_address(builtin_householderapply), 0, 0, "householderapply", 3, 4, 1, 1},
    {handler_address(builtin_eig), 0, 0, "eig", 1, 1, 1, 2},
    {handler_address(builtin_expm), 0, 0, "expm", 1, 1, 1, 1},
    {handler_address(builtin_balance), 0, 0, "balance", 1, 1, 1, 2},
    {handler_address(builtin_schur), 0, 0, "schur", 1, 2, 1, 2},
    {handler_address(builtin_matfun), 's', 0, "sqrtm", 1, 1, 1, 2},
    {handler_address(builtin_matfun), 'l', 0, "logm", 1, 1, 1, 2},
    {handler_address(builtin_matfun), 'f', 0, "funm", 2, 2, 1, 2},
    {handler_address(builtin_linprog), 0, 0, "linprog", 3, 5, 1, 1},
    {handler_address(builtin_iskeyword), 0, 0, "iskeyword", 0, 1, 1, 1},
    {handler_address(builtin_quad), 0, 0, "quad", 3, 64, 1, 1},
    {handler_address(builtin_integral), 0, 0, "integral", 3, 65, 1, 1},
    {handler_address(builtin_optimset), 0, 0, "optimset", 0, 65, 1, 1},
    {handler_address(builtin_fminbnd), 0, 0, "fminbnd", 2, 65, 1, 3},
    {handler_address(builtin_simplex), 'm', 0, "fminsearch", 2, 65, 1, 3},
    {handler_address(builtin_simplex), 's', 0, "fsolve", 2, 65, 1, 3},
    {handler_address(builtin_simplex), 'c', 0, "lsqcurvefit", 4, 65, 1, 3},
    {handler_address(builtin_simplex), 'l', 0, "lsqnonlin", 2, 65, 1, 3},
    {handler_address(builtin_simplex), 'o', 0, "fmincon", 2, 64, 1, 3},
    {handler_address(builtin_fzero), 0, 0, "fzero", 2, 65, 1, 1},
    {handler_address(builtin_odeset), 0, 0, "odeset", 0, 65, 1, 1},
    {handler_address(builtin_ode), ode_method(kDormandPrince), 0, "ode45", 3, 65, 0, 5},
    {handler_address(builtin_ode), ode_method(kBogackiShampine), 0, "ode23", 3, 65, 0, 5},
    {handler_address(builtin_unicodeclass), 0, 0, "unicodeclass", 1, 1, 1, 1},
    {handler_address(builtin_case_map), 'l', 0, "lower", 1, 1, 1, 1},
    {handler_address(builtin_case_map), 'u', 0, "upper", 1, 1, 1, 1},
    {handler_address(builtin_utf_encode), '8', 0, "utf8encode", 1, 1, 1, 1},
    {handler_address(builtin_utf_decode), '8', 0, "utf8decode", 1, 1, 1, 1},
    {handler_address(builtin_utf_encode), '4', 0, "utf32encode", 1, 1, 1, 1},
    {handler_address(builtin_utf_decode), '4', 0, "utf32decode", 1, 1, 1, 1},
    {handler_address(builtin_dumpvar), 0, 0, "dumpvar", 1, 65, 0, 1},
    {handler_address(builtin_polyval), 0, 0, "polyval", 2, 2, 1, 1},
    {handler_address(builtin_roots), 0, 0, "roots", 1, 2, 1, 1},
    {handler_address(builtin_poly), 0, 0, "poly", 1, 1, 1, 1},
    {handler_address(builtin_polyder), 0, 0, "polyder", 1, 2, 1, 2},
    {handler_address(builtin_polyint), 0, 0, "polyint", 1, 2, 1, 1},
    {handler_address(builtin_fft), 'f', 0, "fft", 1, 3, 1, 1},
    {handler_address(builtin_fft), 'i', 0, "ifft", 1, 3, 1, 1},
    {handler_address(builtin_fftn), '2', 0, "fft2", 1, 3, 1, 1},
    {handler_address(builtin_fftn), 'I', 0, "ifft2", 1, 3, 1, 1},
    {handler_address(builtin_fftn), 'f', 0, "fftn", 1, 2, 1, 1},
    {handler_address(builtin_fftn), 'i', 0, "ifftn", 1, 2, 1, 1},
    {handler_address(builtin_intlimit), 'a', 0, "intmax", 0, 1, 1, 1},
    {handler_address(builtin_intlimit), 'i', 0, "intmin", 0, 1, 1, 1},
    {handler_address(builtin_map2int), 0, 0, "map2int", 1, 4, 1, 1},
    {handler_address(builtin_inthist), 0, 0, "inthist", 2, 2, 1, 1},
    {nullptr, 0, 0, "@OZM", 0, 0, 0, 0},
    {handler_address(builtin_sandbox), 0, 0, "sandbox", 1, 2, 0, 1},
    {handler_address(builtin_sandboxtrust), 0, 0, "sandboxtrust", 1, 1, 0, 0},
    {handler_address(builtin_info), 'i', 0, "info", 0, 65, 0, 1},
    {handler_address(builtin_info), 'm', 0, "inmem", 0, 64, 0, 1},
    {handler_address(builtin_info), 'M', 0, "memory", 0, 65, 0, 1},
    {handler_address(builtin_platform_flag), 'f', 0, "ispc", 0, 0, 1, 1},
    {handler_address(builtin_platform_flag), 't', 0, "isunix", 0, 0, 1, 1},
    {handler_address(builtin_platform_flag), 'f', 0, "ismac", 0, 0, 1, 1},
    {handler_address(builtin_isglobal), 0, 0, "isglobal", 1, 1, 1, 1},
    {handler_address(builtin_which), 0, 0, "which", 1, 1, 1, 1},
    BuiltinRecord{},
};
