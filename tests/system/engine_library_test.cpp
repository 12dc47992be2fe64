// The engine's builtin table: builtin numbers count over the registry and
// are kept in saved images, so every record keeps its position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/engine_library.h"

namespace {

// The expected list holds every record name in table order. Names such as disp, subsref,
// fieldnames and length appear more than once as separate records, so the list is compared in full
// rather than as a set.
TEST(EngineLibrary, RecordsKeepTheirPositions) {
    // clang-format off
    const std::vector<std::string> expected = {
        "+errmsgtable", "!OZM", "split", "findstr", "str2obj", "apply", "map", "cellfun",
        "arrayfun", "fevalx", "fionread",
        "base64encode", "base64decode", "base32encode", "base32decode", "md5", "sha1", "hmac",
        "bitand", "bitor", "bitxor", "bitget", "bitset", "bitcmp", "bitshift", "bitall",
        "bitany", "graycode", "igraycode",
        "svd", "rank", "cond", "pinv", "orth", "null", "norm",
        "lu", "qr", "chol", "hess", "householder", "householderapply",
        "eig", "expm", "balance", "schur", "sqrtm", "logm", "funm", "linprog", "iskeyword",
        "quad", "integral", "optimset", "fminbnd", "fminsearch", "fsolve", "lsqcurvefit",
        "lsqnonlin", "fmincon", "fzero",
        "odeset", "ode45", "ode23",
        "unicodeclass", "lower", "upper", "utf8encode", "utf8decode", "utf32encode",
        "utf32decode", "dumpvar",
        "gamma", "gammaln", "factorial", "gammainc", "beta", "betaln", "betainc",
        "erf", "erfc", "erfcx", "erfinv", "erfcinv", "pdf", "cdf", "icdf", "random",
        "nchoosek", "factor", "isprime", "gcd", "lcm", "diln", "ellipke", "ellipf", "ellipe",
        "ellipam", "ellipj",
        "sind", "cosd", "tand", "cscd", "secd", "cotd", "asind", "acosd", "atand", "acscd",
        "asecd", "acotd", "atan2d", "hypot", "cart2pol", "pol2cart", "cart2sph", "sph2cart",
        "nthroot",
        "polyval", "roots", "poly", "polyder", "polyint",
        "fft", "ifft", "fft2", "ifft2", "fftn", "ifftn",
        "intmax", "intmin", "map2int", "inthist",
        "c2dm", "d2cm", "ss2tf", "tf2ss", "zp2ss", "margin", "dmargin", "care", "dare",
        "lyap", "dlyap",
        "delaunayn", "delaunay", "voronoin", "voronoi", "tsearchn", "griddatan", "tsearch",
        "griddata",
        "interp1", "interpn", "unwrap", "cal2julian", "julian2cal",
        "latex2mathml", "mathml", "mathmlpoly",
        "@OZM", "sandbox", "sandboxtrust", "info", "inmem", "memory",
        "ispc", "isunix", "ismac", "isglobal", "which",
        "!quaternion", "quaternion", "abs", "beginning", "cat", "q2str", "conj", "cos",
        "ctranspose", "cumsum", "diff", "disp", "double", "eq", "end", "exp", "flipdim",
        "fliplr", "flipud", "horzcat", "ipermute", "isempty", "isquaternion", "ldivide",
        "length", "log", "mean", "minus", "mldivide", "mpower", "mrdivide", "mtimes", "ndims",
        "ne", "numel", "permute", "plus", "power", "q2mat", "q2rpy", "qimag", "qinv", "qnorm",
        "qslerp", "real", "rdivide", "repmat", "reshape", "rot90", "rpy2q", "sign", "sin",
        "size", "sqrt", "squeeze", "subsasgn", "subsref", "sum", "times", "transpose", "uminus",
        "uplus", "vertcat", "+dump",
        "!xml", "=xml", "^DOMNode", "^DOMAttributes", "xmlread", "xmlreadstring",
        "disp", "fieldnames", "getElementById", "getElementsByTagName", "subsref", "xmlrelease",
        "disp", "fieldnames", "length", "subsref",
        "xmlimport", "saxnew", "disp", "saxnext", "saxcurrentline", "saxcurrentpos", "saxrelease",
    };
    // clang-format on
    std::vector<std::string> names;
    // The table ends at a record whose name starts with a zero byte. Every record before that one
    // is collected, including names that begin with +, !, @, = or ^.
    for (const BuiltinRecord* r = kEngineLibraryTable; r->name[0] != 0; ++r)
        names.emplace_back(r->name);
    // Comparing the whole vectors makes an insertion, a removal or a swap anywhere in the table
    // fail, including a record added at the end.
    EXPECT_EQ(names, expected);
}

} // namespace
