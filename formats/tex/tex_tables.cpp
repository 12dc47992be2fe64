// The converter's vocabulary: control-sequence names, symbol classes, the
// \not pairs, the limit-taking list, delimiters, colour names, operator
// words and the error texts. Lookups by code point take the first row.
#include <cstring>

#include "formats/tex/tex_internal.h"

namespace {

// One row of kConstructs: a control-sequence name and the code point it stands for.
struct NamedCp {
    const char* name;
    int32_t cp;
};

// tex_lookup_name searches this table before kSymbols, so a name here hides any equal name there.
// tex_function_name searches it by code point to get the spelling back. "sb" and "sp" map to the
// plain characters '_' and '^'.
const NamedCp kConstructs[] = {
    {"atop", 0xE000},      {"bf", 0xE001},        {"bmatrix", 0xE002}, {"Bmatrix", 0xE003},
    {"color", 0xE004},     {"cr", 0xE005},        {"frac", 0xE006},    {"hbox", 0xE007},
    {"left", 0xE008},      {"matrix", 0xE009},    {"mit", 0xE00A},     {"not", 0xE00B},
    {"of", 0xE00C},        {"over", 0xE00D},      {"pmatrix", 0xE00E}, {"right", 0xE00F},
    {"rm", 0xE010},        {"root", 0xE011},      {"vmatrix", 0xE014}, {"Vmatrix", 0xE015},
    {"limits", 0xE016},    {"nolimits", 0xE017},  {"arccos", 0xE01C},  {"arcsin", 0xE01D},
    {"arctan", 0xE01E},    {"arg", 0xE01F},       {"cos", 0xE020},     {"cosh", 0xE021},
    {"cot", 0xE022},       {"coth", 0xE023},      {"csc", 0xE024},     {"deg", 0xE025},
    {"det", 0xE026},       {"dim", 0xE027},       {"exp", 0xE028},     {"gcd", 0xE029},
    {"hom", 0xE02A},       {"inf", 0xE02B},       {"injlim", 0xE02C},  {"ker", 0xE02D},
    {"lg", 0xE02E},        {"lim", 0xE02F},       {"liminf", 0xE030},  {"limsup", 0xE031},
    {"ln", 0xE032},        {"log", 0xE033},       {"max", 0xE034},     {"min", 0xE035},
    {"Pr", 0xE036},        {"projlim", 0xE037},   {"sec", 0xE038},     {"sin", 0xE039},
    {"sinh", 0xE03A},      {"sup", 0xE03B},       {"tan", 0xE03C},     {"tanh", 0xE03D},
    {"acute", 0xE03E},     {"bar", 0xE03F},       {"breve", 0xE040},   {"check", 0xE041},
    {"dddot", 0xE042},     {"ddot", 0xE043},      {"dot", 0xE044},     {"grave", 0xE045},
    {"hat", 0xE046},       {"overline", 0xE047},  {"phantom", 0xE048}, {"sqrt", 0xE049},
    {"tilde", 0xE04A},     {"underline", 0xE04B}, {"vec", 0xE04C},     {"widehat", 0xE04D},
    {"widetilde", 0xE04E}, {"begin", 0xE04F},     {"end", 0xE050},     {"sb", '_'},
    {"sp", '^'},           {"{", 0xE018},         {"}", 0xE019},       {"backslash", 0xE01A},
    {"\\", 0xE01B},
};

// One symbol: cls is the value tex_symbol_class returns for cp.
struct Symbol {
    int32_t cp;
    int8_t cls;
    const char* name; // null: reachable only as a character
};

// Lookups by code point take the first row, so 0x25B3 has class 0 from "triangle" even though
// "bigtriangleup" lists it with class 2. Lookups by name reach every named row, so "le" and "leq"
// both give 0x2264. Rows without a name, such as 0x2270, still give a class to code points that
// come only from input characters or from tex_negated.
const Symbol kSymbols[] = {
    {'/', 4, nullptr},
    {'\\', 4, nullptr},
    {'|', 4, nullptr},
    {'.', 0, nullptr},
    {0x2135, 0, "aleph"},
    {0x210F, 0, "hbar"},
    {0x0131, 0, "imath"},
    {0x0237, 0, "jmath"},
    {0x2113, 0, "ell"},
    {0x2118, 0, "wp"},
    {0x211C, 0, "Re"},
    {0x2111, 0, "Im"},
    {0x2202, 0, "partial"},
    {0x221E, 0, "infty"},
    {0x2032, 0, "prime"},
    {0x2205, 0, "emptyset"},
    {0x2207, 0, "nabla"},
    {0x221A, 0, "surd"},
    {0x22A4, 0, "top"},
    {0x22A5, 0, "bot"},
    {0x22A5, 0, "perp"},
    {0x2220, 0, "angle"},
    {0x25B3, 0, "triangle"},
    {0x2200, 0, "forall"},
    {0x2203, 0, "exists"},
    {0x00AC, 0, "neg"},
    {0x266D, 0, "flat"},
    {0x266E, 0, "natural"},
    {0x266F, 0, "sharp"},
    {0x2663, 0, "clubsuit"},
    {0x2662, 0, "diamondsuit"},
    {0x2661, 0, "heartsuit"},
    {0x2660, 0, "spadesuit"},
    {'%', 0, "%"},
    {0x222B, 1, "int"},
    {0x222C, 1, "iint"},
    {0x222D, 1, "iiint"},
    {0x2A0C, 1, "iiiint"},
    {0x222E, 1, "oint"},
    {0x222F, 1, "oiint"},
    {0x2211, 1, "sum"},
    {0x220F, 1, "prod"},
    {0x2210, 1, "coprod"},
    {0x22C2, 1, "bigcap"},
    {0x22C3, 1, "bigcup"},
    {0x2A06, 1, "bigsqcup"},
    {0x22C1, 1, "bigvee"},
    {0x22C0, 1, "bigwedge"},
    {0x2A00, 1, "bigodot"},
    {0x2A02, 1, "bigotimes"},
    {0x2A01, 1, "bigoplus"},
    {0x2A04, 1, "biguplus"},
    {'+', 3, nullptr},
    {'-', 3, nullptr},
    {'*', 2, nullptr},
    {0x00B1, 3, "pm"},
    {0x2213, 3, "mp"},
    {0x2216, 3, "setminus"},
    {0x22C5, 2, "cdot"},
    {0x00D7, 2, "times"},
    {0x2217, 2, "ast"},
    {0x22C6, 2, "star"},
    {0x22C4, 2, "diamond"},
    {0x2218, 2, "circ"},
    {0x2219, 2, "bullet"},
    {0x00F7, 2, "div"},
    {0x22B2, 2, "lhd"},
    {0x2229, 2, "cap"},
    {0x222A, 2, "cup"},
    {0x228E, 3, "uplus"},
    {0x2293, 2, "sqcap"},
    {0x2294, 2, "sqcup"},
    {0x25C1, 2, "triangleleft"},
    {0x25B7, 2, "triangleright"},
    {0x2240, 2, "wr"},
    {0x25EF, 2, "bigcirc"},
    {0x25B3, 2, "bigtriangleup"},
    {0x25BD, 2, "bigtriangledown"},
    {0x22B3, 2, "rhd"},
    {0x2228, 2, "vee"},
    {0x2227, 2, "wedge"},
    {0x2295, 3, "oplus"},
    {0x2296, 3, "ominus"},
    {0x2297, 2, "otimes"},
    {0x2299, 2, "odot"},
    {0x2020, 2, "dagger"},
    {0x2021, 2, "ddagger"},
    {0x2A3F, 2, "amalg"},
    {0x22B4, 2, "unlhd"},
    {0x22B5, 2, "unrhd"},
    {':', 5, nullptr},
    {'=', 5, nullptr},
    {'<', 5, nullptr},
    {'>', 5, nullptr},
    {0x22E0, 5, nullptr},
    {0x2288, 5, nullptr},
    {0x22E1, 5, nullptr},
    {0x2289, 5, nullptr},
    {0x220C, 5, nullptr},
    {0x2262, 5, nullptr},
    {0x2244, 5, nullptr},
    {0x2249, 5, nullptr},
    {0x2270, 5, nullptr},
    {0x2271, 5, nullptr},
    {0x2284, 5, nullptr},
    {0x2285, 5, nullptr},
    {0x2016, 5, "|"},
    {0x2264, 5, "leq"},
    {0x2264, 5, "le"},
    {0x227A, 5, "prec"},
    {0x227C, 5, "preceq"},
    {0x226A, 5, "ll"},
    {0x2282, 5, "subset"},
    {0x2286, 5, "subseteq"},
    {0x2291, 5, "sqsubseteq"},
    {0x2208, 5, "in"},
    {0x22A2, 5, "vdash"},
    {0x2323, 5, "smile"},
    {0x2322, 5, "frown"},
    {0x228F, 5, "sqsubset"},
    {0x2265, 5, "geq"},
    {0x2265, 5, "ge"},
    {0x227B, 5, "succ"},
    {0x227D, 5, "succeq"},
    {0x226B, 5, "gg"},
    {0x2283, 5, "supset"},
    {0x2287, 5, "supseteq"},
    {0x2292, 5, "sqsupseteq"},
    {0x220B, 5, "ni"},
    {0x22A3, 5, "dashv"},
    {0x2223, 5, "mid"},
    {0x2225, 5, "parallel"},
    {0x2290, 5, "sqsupset"},
    {0x2261, 5, "equiv"},
    {0x223C, 5, "sim"},
    {0x2243, 5, "simeq"},
    {0x224D, 5, "asymp"},
    {0x2248, 5, "approx"},
    {0x2245, 5, "cong"},
    {0x22C8, 5, "bowtie"},
    {0x221D, 5, "propto"},
    {0x22A8, 5, "models"},
    {0x2250, 5, "doteq"},
    {0x2A1D, 5, "Join"},
    {0x2A95, 5, "eqslantless"},
    {0x2A96, 5, "eqslantgtr"},
    {0x2A7D, 5, "leqslant"},
    {0x2A7E, 5, "geqslant"},
    {0x2260, 5, "neq"},
    {0x2260, 5, "ne"},
    {0x2241, 5, "nsim"},
    {0x2247, 5, "ncong"},
    {0x226E, 5, "nless"},
    {0x226F, 5, "ngtr"},
    {0x2280, 5, "nprec"},
    {0x2281, 5, "nsucc"},
    {0x2209, 5, "notin"},
    {0x2190, 5, "leftarrow"},
    {0x2190, 5, "gets"},
    {0x2191, 5, "uparrow"},
    {0x2192, 5, "rightarrow"},
    {0x2192, 5, "to"},
    {0x2193, 5, "downarrow"},
    {0x2194, 5, "leftrightarrow"},
    {0x2195, 5, "updownarrow"},
    {0x2196, 5, "nwarrow"},
    {0x2197, 5, "nearrow"},
    {0x2198, 5, "searrow"},
    {0x2199, 5, "swarrow"},
    {0x21A6, 5, "mapsto"},
    {0x21A9, 5, "hookleftarrow"},
    {0x21AA, 5, "hookrightarrow"},
    {0x27FA, 5, "Longleftrightarrow"},
    {0x27FC, 5, "longmapsto"},
    {0x21D0, 5, "Leftarrow"},
    {0x21D1, 5, "Uparrow"},
    {0x21D2, 5, "Rightarrow"},
    {0x21D3, 5, "Downarrow"},
    {0x21D4, 5, "Leftrightarrow"},
    {0x21D5, 5, "Updownarrow"},
    {'(', 6, nullptr},
    {'[', 6, "lbrack"},
    {'{', 6, "lbrace"},
    {0x230A, 6, "lfloor"},
    {0x27E8, 6, "langle"},
    {0x2308, 6, "lceil"},
    {'!', 7, nullptr},
    {')', 7, nullptr},
    {'?', 7, nullptr},
    {']', 7, "rbrack"},
    {'}', 7, "rbrace"},
    {0x230B, 7, "rfloor"},
    {0x27E9, 7, "rangle"},
    {0x2309, 7, "rceil"},
    {';', 8, nullptr},
    {',', 8, nullptr},
    {0x2026, 8, "ldots"},
    {0x22EE, 8, "vdots"},
    {0x22EF, 8, "cdots"},
    {0x22F1, 8, "ddots"},
    {0x03B1, 0, "alpha"},
    {0x03B2, 0, "beta"},
    {0x03B3, 0, "gamma"},
    {0x03B4, 0, "delta"},
    {0x03B5, 0, "varepsilon"},
    {0x03B6, 0, "zeta"},
    {0x03B7, 0, "eta"},
    {0x03B8, 0, "theta"},
    {0x03B9, 0, "iota"},
    {0x03BA, 0, "kappa"},
    {0x03BB, 0, "lambda"},
    {0x03BC, 0, "mu"},
    {0x03BD, 0, "nu"},
    {0x03BE, 0, "xi"},
    {0x03BF, 0, "omicron"},
    {0x03C0, 0, "pi"},
    {0x03C1, 0, "rho"},
    {0x03C2, 0, "varsigma"},
    {0x03C3, 0, "sigma"},
    {0x03C4, 0, "tau"},
    {0x03C5, 0, "upsilon"},
    {0x03C6, 0, "varphi"},
    {0x03C7, 0, "chi"},
    {0x03C8, 0, "psi"},
    {0x03C9, 0, "omega"},
    {0x03D1, 0, "vartheta"},
    {0x03D5, 0, "phi"},
    {0x03F1, 0, "varrho"},
    {0x03F5, 0, "epsilon"},
    {0x0391, 9, "Alpha"},
    {0x0392, 9, "Beta"},
    {0x0393, 9, "Gamma"},
    {0x0394, 9, "Delta"},
    {0x0395, 9, "Epsilon"},
    {0x0396, 9, "Zeta"},
    {0x0397, 9, "Eta"},
    {0x0398, 9, "Theta"},
    {0x0399, 9, "Iota"},
    {0x039A, 9, "Kappa"},
    {0x039B, 9, "Lambda"},
    {0x039C, 9, "Mu"},
    {0x039D, 9, "Nu"},
    {0x039E, 9, "Xi"},
    {0x039F, 9, "Omicron"},
    {0x03A0, 9, "Pi"},
    {0x03A1, 9, "Rho"},
    {0x03A3, 9, "Sigma"},
    {0x03A4, 9, "Tau"},
    {0x03A5, 9, "Upsilon"},
    {0x03A6, 9, "Phi"},
    {0x03A7, 9, "Chi"},
    {0x03A8, 9, "Psi"},
    {0x03A9, 9, "Omega"},
    {0xE05F, 0, ","},
    {0xE060, 0, "!"},
    {0xE061, 0, ":"},
    {0xE062, 0, ";"},
    {0xE063, 0, "quad"},
    {0xE064, 0, "qquad"},
};

// tex_negated reads the first column and returns the second: '=' gives 0x2260. A code point
// missing from the first column gives -1.
const int32_t kNotPairs[][2] = {
    {'<', 0x226E},    {'>', 0x226F},    {'=', 0x2260},    {0x2248, 0x2249}, {0x2261, 0x2262},
    {0x2264, 0x2270}, {0x2265, 0x2271}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x223C, 0x2241},
    {0x2243, 0x2244}, {0x2282, 0x2284}, {0x2283, 0x2285}, {0x2286, 0x2288}, {0x2287, 0x2289},
    {0x2245, 0x2247}, {0x227A, 0x2280}, {0x227B, 0x2281}, {0x227C, 0x22E0}, {0x227D, 0x22E1},
};

// Code points for which tex_takes_limits is true. Both construct codes from kConstructs (0xE02F
// for "lim") and symbol codes from kSymbols (0x2211 for "sum") appear here. 0xE039, for "sin", is
// absent, so it answers false.
const int32_t kLimitTaking[] = {
    0xE026, 0xE029, 0xE02B, 0xE02F, 0xE030, 0xE031, 0xE034, 0xE035, 0xE036, 0xE03B, 0x2211,
    0x220F, 0x2210, 0x22C2, 0x22C3, 0x2A06, 0x22C1, 0x22C0, 0x2A00, 0x2A02, 0x2A01, 0x2A04,
};

// These lists are only tested for membership. Index k of kOpening and index k of kClosing hold
// matching characters, but no lookup here depends on that.
const int32_t kOpening[] = {'(', '[', '{', 0x2308, 0x230A, 0x27E8};
const int32_t kClosing[] = {')', ']', '}', 0x2309, 0x230B, 0x27E9};
const int32_t kOtherDelimiters[] = {'|', '/', '\\', '<', '>', 0x2016, '.'};

struct NamedColour {
    const char* name;
    uint32_t value;
};
// Colours accepted by name from input; tex_colour_by_name needs the whole name to match. Each
// value packs red, green and blue in its top three bytes, with FF in the lowest byte.
const NamedColour kColours[] = {
    {"white", 0xFFFFFFFF},    {"black", 0x000000FF},  {"red", 0xFF0000FF},
    {"green", 0x00FF00FF},    {"blue", 0x0000FFFF},   {"cyan", 0x00FFFFFF},
    {"magenta", 0xFF00FFFF},  {"yellow", 0xFFFF00FF}, {"orange", 0xFF8000FF},
    {"violet", 0x800080FF},   {"purple", 0xBF0040FF}, {"brown", 0xBF8040FF},
    {"darkgray", 0x404040FF}, {"gray", 0x808080FF},   {"lightgray", 0xBFBFBFFF},
};

// tex_operator_row returns the second column when the first column matches, and 0 otherwise.
const int32_t kOperatorRows[][2] = {
    {0xE000, 0x80},  {0xE00D, 0x80},  {0xE009, 0x20B}, {0xE00E, 0x20B},
    {0xE002, 0x20B}, {0xE003, 0x20B}, {0xE014, 0x20B}, {0xE015, 0x20B},
};

// tex_error_text indexes this array by error code, so an entry's position is the code it
// describes; inserting a text moves every later one.
const char* const kErrorTexts[] = {
    "OK",
    "Initialization error",
    "End",
    "Trailing backslash",
    "Token too large",
    "Unknown control sequence",
    "Unknown environment name",
    "Stack overflow",
    "Invalid token",
    "Invalid parenthesis token",
    "Multiple \\over",
    "Missing argument",
    "Invalid argument",
    "\\root without \\of",
    "Invalid argument of \\not",
    "Invalid limit control",
    "Empty math",
    "Unclosed group",
    "Unexpected }",
    "Multiple superscripts",
    "Multiple subscripts",
    "Illegal parameter number",
    "Unexpected &",
    "Unexpected \\cr",
    "Unexpected $",
    "Unexpected \\right",
    "Unexpected \\end",
    "Mismatched \\end",
    "Unexpected \\of",
    "Unknown color",
    "Missing \\right",
    "Garbage after final $",
    "Write out-of-memory error",
    "Conversion error",
    "Internal error",
    "Not implemented",
};

// A name of code points equal to an ASCII text.
bool name_is(const int32_t* name, int32_t n, const char* text) {
    // Matches only when both sides have the same length. "sin" against "sinh" stops with text[3] =
    // 'h' and fails, and "sinh" against "sin" reaches the text's NUL at k = 3 and fails. Each text
    // byte is read as unsigned before the comparison.
    int32_t k = 0;
    for (; k < n; ++k)
        if (text[k] == 0 || name[k] != static_cast<unsigned char>(text[k])) return false;
    return text[k] == 0;
}

// Linear scan; N comes from the array type, so each list keeps its own length.
template <size_t N> bool listed(const int32_t (&list)[N], int32_t cp) {
    for (int32_t v : list)
        if (v == cp) return true;
    return false;
}

} // namespace

// Returns -1 when neither table has the name. "{" resolves to 0xE018 through kConstructs, while
// "lbrace" resolves to '{' through kSymbols.
int32_t tex_lookup_name(const int32_t* name, int32_t n) {
    for (const NamedCp& row : kConstructs)
        if (name_is(name, n, row.name)) return row.cp;
    for (const Symbol& row : kSymbols)
        if (row.name != nullptr && name_is(name, n, row.name)) return row.cp;
    return -1;
}

// Returns -1 for a code point that has no row.
int32_t tex_symbol_class(int32_t cp) {
    for (const Symbol& row : kSymbols)
        if (row.cp == cp) return row.cls;
    return -1;
}

int32_t tex_negated(int32_t cp) {
    for (const auto& pair : kNotPairs)
        if (pair[0] == cp) return pair[1];
    return -1;
}

bool tex_takes_limits(int32_t cp) {
    return listed(kLimitTaking, cp);
}
bool tex_is_opening(int32_t cp) {
    return listed(kOpening, cp);
}
bool tex_is_closing(int32_t cp) {
    return listed(kClosing, cp);
}
bool tex_is_other_delimiter(int32_t cp) {
    return listed(kOtherDelimiters, cp);
}

// On a miss, *colour is left unchanged.
bool tex_colour_by_name(const int32_t* name, int32_t n, uint32_t* colour) {
    for (const NamedColour& row : kColours)
        if (name_is(name, n, row.name)) {
            *colour = row.value;
            return true;
        }
    return false;
}

int32_t tex_operator_row(int32_t cp) {
    for (const auto& row : kOperatorRows)
        if (row[0] == cp) return row[1];
    return 0;
}

// Writes the spelling of a construct into out as code points, at most room of them, and returns
// how many it wrote. Four code points get a spaced form, e.g. 0xE030 gives "lim inf". Others take
// the first kConstructs row with that code point, so 0xE039 gives "sin", or "si" when room is 2. A
// code point found in no row writes nothing and returns 0.
int32_t tex_function_name(int32_t cp, int32_t* out, int32_t room) {
    const char* text = nullptr;
    switch (cp) {
    case 0xE02C:
        text = "inj lim";
        break;
    case 0xE030:
        text = "lim inf";
        break;
    case 0xE031:
        text = "lim sup";
        break;
    case 0xE037:
        text = "proj lim";
        break;
    default:
        for (const NamedCp& row : kConstructs)
            if (row.cp == cp) {
                text = row.name;
                break;
            }
    }
    int32_t n = 0;
    for (; text != nullptr && text[n] != 0 && n < room; ++n)
        out[n] = static_cast<unsigned char>(text[n]);
    return n;
}

const char* tex_error_text(int code) {
    if (code < 0 || code >= static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]))
        return "???";
    return kErrorTexts[code];
}
