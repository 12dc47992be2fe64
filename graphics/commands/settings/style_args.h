// Styles and colours given as builtin arguments: style strings, style
// structures and named line options, and colour values. Positions count
// from the top of the stack (0 is the last input).
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/plot_style.h"

// The options of style structures, in order: ArrowEnd, ArrowStart, Color,
// Fill, FillColor, LineStyle, LineWidth, Marker, MarkerEdgeColor,
// MarkerFaceColor, Size, Stairs, Stems; ended by an OPT_END row.
extern const OptionDescriptor kLineOptionTable[];

// Reads and pops the top value as a colour (a name or "#" text, a 1-, 3- or
// 4-element real array, an 8- or 16-bit unsigned array). An empty value is
// no colour: *present false and *color unchanged. An unknown name raises
// "vk:colorname" ("Unknown color name") and returns its status.
int parse_color_name(EngineContext* ctx, ColorWord* color, bool* present);
// True when the argument can be a style: a string, a structure (array)
// whose every field is a line option, or a list or cell whose first
// element is one of these.
bool style_argument_kind(EngineContext* ctx, int position);
// Gathers the named arguments that are line options into a style
// structure among the inputs: merged into the last style structure given,
// else into a new one in their place; nothing when that structure is an
// array of more than one element. *nin is updated.
int parse_style_argument(EngineContext* ctx, int* nin);
// Reads a style string (one style per element) or style structure (one per
// element of the structure array; a list or cell of structures first
// becomes one) at `position` into k styles, each starting from base (the
// default style when null). LineWidth and Size times 10^6 must be finite
// and fit in int32 (else 104). The styles live
// in a scratch value that replaces the argument on the stack; *styles
// points into it until the stack changes.
int read_line_options(EngineContext* ctx, int position, const PlotStyle* base, PlotStyle** styles,
                      int32_t* count);

// Pushes a style structure describing the style: Color and LineStyle
// always, the other fields only where they say more than their absence
// (a character is written as the text that reads back as it).
int write_line_options(EngineContext* ctx, const PlotStyle& style);
// Sets field `name` of the structure on top to a colour: its name when
// opaque and named, else a uint8 row [r g b], or [r g b a] when not
// opaque.
int put_color_field(EngineContext* ctx, const char* name, ColorWord color);
// plotset: the structure of every line option with its default, or a copy
// of the structure given with the name/value pairs after it applied.
int plotset_worker(EngineContext* ctx, int nargin);

// A struct or struct array with at least one field, every field an option
// of the table.
bool is_option_struct(EngineContext* ctx, int position, const OptionDescriptor* table);
// The value of a named argument among the top nin values, or its marker.
bool in_named_pair(EngineContext* ctx, int position, int nin);
// The position of input i (0 the first) among nargin inputs.
inline int input_at(int nargin, int i) {
    return nargin - 1 - i;
}
// A text's units are exactly the ASCII name; units beyond ASCII match
// nothing.
bool units_are(const uint16_t* u, int32_t n, const char* name);
// A named Id among the top *nin values: read into *id, its pair dropped
// from *nin and true in *named; without one nothing changes.
int take_named_id(EngineContext* ctx, int* nin, double* id, bool* named = nullptr);

// The bytes of an argument that arg_get_string_encoded made a uint8 row;
// none for any other value.
struct EncodedBytes {
    const char* data = nullptr;
    int32_t length = 0;
};
EncodedBytes encoded_at(EngineContext* ctx, int position);

// A real array argument: its values, in storage order, and their count.
struct RealValues {
    const double* v = nullptr;
    int64_t count = 0;
};
// 46 for a complex or non-numeric argument.
int get_real_values(EngineContext* ctx, int position, RealValues* out);

// Helpers of the readers and writers of option structures.
//
// Pushes field `field` (an interned name; 0 for a name never interned) of
// element `element` (from 1) of the structure at `position`. A field that
// is absent or holds [] leaves *present false and pushes nothing.
int push_option_field(EngineContext* ctx, int position, int64_t element, int32_t field,
                      bool* present);
// The value on top, which stays, as a real with at most one element (other
// numeric classes converted in place): *present false when empty; 109 for
// more elements, 46 for text and complex values.
int top_option_real(EngineContext* ctx, double* x, bool* present);
// Moves the value on top into field `name` of the structure below it. On
// failure the caller drops what it pushed.
int put_field(EngineContext* ctx, const char* name);
