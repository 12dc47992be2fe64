// The MathML layout engine: a MathML text (UTF-8) is parsed into one layout
// node per element, every piece of text is measured through the host, the
// boxes are laid out, and a second parse of the same text draws text runs,
// lines and filled outlines through the host's callbacks. The engine has no
// fonts and no memory of its own: the host measures, draws and lends memory.
// Units are points with y upwards.
#pragma once

#include <cstdint>

#include "formats/xml/xml_parser.h"

// x and y are offsets from the parent's origin; depth is 0 or negative.
struct MathBox {
    double x;
    double y;
    double depth;
    double height;
    double width;
};

// Text is UTF-8 bytes when the layout's utf8 flag is set, else 16-bit units;
// the length counts bytes or units. level 0 is the normal size, any other
// level the script size. rgb is three bytes or null (the host's colour).
using MathMeasureFn = void (*)(const void* text, int32_t length, int32_t level, int32_t italic,
                               int32_t bold, MathBox* box, void* host_data);
using MathDrawTextFn = bool (*)(const void* text, int32_t length, int32_t level, int32_t italic,
                                int32_t bold, const uint8_t* rgb, double x, double y,
                                void* host_data);
// A polyline through n points, a filled polygon when fill is 1; n = 1 is a
// dot. width_code 1000 is a hairline, otherwise the script level.
using MathLinesFn = bool (*)(const double* xs, const double* ys, int32_t n, int32_t width_code,
                             const uint8_t* rgb, int32_t fill, void* host_data);
using MathAllocateFn = void* (*)(int64_t size, void* data);
using MathReleaseFn = void (*)(void* pointer, void* data);

enum MathElement : int32_t {
    MATHML_UNKNOWN = -1,
    MATHML_MATH = 0,
    MATHML_MERROR = 1,
    MATHML_MFENCED = 2,
    MATHML_MFRAC = 3,
    MATHML_MI = 4,
    MATHML_MN = 5,
    MATHML_MO = 6,
    MATHML_MOVER = 7,
    MATHML_MPADDED = 8,
    MATHML_MPHANTOM = 9,
    MATHML_MROOT = 10,
    MATHML_MROW = 11,
    MATHML_MS = 12,
    MATHML_MSPACE = 13,
    MATHML_MSQRT = 14,
    MATHML_MSUB = 15,
    MATHML_MSUBSUP = 16,
    MATHML_MSUP = 17,
    MATHML_MTABLE = 18,
    MATHML_MTD = 19,
    MATHML_MTEXT = 20,
    MATHML_MTR = 21,
    MATHML_MUNDER = 22,
    MATHML_MUNDEROVER = 23,
};

enum MathNodeFlag : uint32_t {
    MATHML_PHANTOM = 1,     // inherited
    MATHML_COLOURED = 2,    // explicit colour, inherited
    MATHML_STRETCH_H = 4,   // an accent stretched over or under its base
    MATHML_STRETCH_V = 8,   // a fence stretched to its row
    MATHML_LARGE_OP = 0x10, // drawn as an outline of its own
};

struct LayoutNode {
    int32_t element;        // MathElement
    int32_t operator_class; // mo holding one character, else 0
    int32_t level;          // script level
    uint32_t flags;         // MathNodeFlag
    double lspace;
    double rspace;
    double extra_height;
    double extra_depth;
    double skew; // horizontal offset of scripts (large operators)
    uint32_t left_mask;
    uint32_t right_mask;
    int32_t variant; // 0 none, 1 normal, 2 bold, 3 italic, 4 bold-italic
    uint8_t colour[3];
    uint8_t stretchy; // 0 unspecified, 1 "false", 2 "true"
    uint16_t open;    // mfenced delimiters, 0 for none
    uint16_t close;
    MathBox box;
    int32_t first_child; // -1 for none
    int32_t next_sibling;
    int32_t last_child; // appends a child without walking the list
    int32_t child_count;
    int32_t sibling_index;
};

struct MathLayout;

struct LayoutState {
    MathLayout* layout;
    int32_t* stack; // open elements, indices of nodes
    int32_t stack_capacity;
    int32_t depth;
    LayoutNode* nodes; // document order, node 0 the root
    int32_t node_capacity;
    int32_t node_count;
    int32_t visited;       // nodes met again by the drawing pass
    uint8_t out_of_memory; // a refused allocation stopped the parse
};

struct MathLayout {
    XmlParser parser;
    uint16_t* text_buffer; // the parser's text buffer, then its attribute buffer
    int32_t text_buffer_size;
    uint8_t utf8;       // the host's text callbacks take UTF-8 (1) or 16-bit units (0)
    uint8_t plain_text; // the text is one string, measured and drawn as it is
    XmlUtf8Source source;
    MathMeasureFn measure;
    MathDrawTextFn draw_text;
    MathLinesFn lines;
    MathLinesFn curve; // cubic control polygons (3k + 1 points); null: flattened here
    void* host_data;
    MathAllocateFn allocate;
    MathReleaseFn release;
    void* allocator_data;
    double points_per_unit;  // the unit "pt"
    double points_per_pixel; // the unit "px"
    const char* fault;       // why the structure was refused, or null
    double em;               // width of "M" at level 0
    double script_em;        // width of "M" at level 1
    double margin;           // extra height and depth of the formula
    uint8_t box_aid;         // outline every box and its baseline
    uint8_t origin_aid;      // a cross at every text origin
    LayoutState* state;
    MathBox m_box; // "M" at level 0: the height of an empty row
};

MathLayout* mathml_layout_init(MathLayout* layout);
// 0 with *box at the root's box (whose x and y the caller may set to place
// the formula), or an XmlError code: 29 when memory is refused, 25 when the
// text holds no element. On failure everything is released already.
int mathml_layout(MathLayout* layout, const char* text, int32_t length, MathBox** box);
// Whether a MathML text can be laid out, with fixed metrics and the given
// bytes as memory: 0, 29 when the bytes do not suffice to tell, or another
// XmlError code with *why the reason (malformed XML, an unknown entity, an
// element with the wrong number of children).
int mathml_check(const char* text, int32_t length, void* work, int64_t bytes, const char** why);
// Parses the same text again and draws it; the text must be unchanged since
// mathml_layout. Always releases the layout.
int mathml_render(MathLayout* layout, const char* text, int32_t length);
// Releases what the layout holds; a second call does nothing.
void mathml_free(MathLayout* layout);

// The 153 rows of the MathML entities and the terminating row.
extern const XmlEntity kMathmlEntities[];
constexpr int32_t kMathmlEntityCount = 153;

int32_t mathml_element_number(const uint16_t* name, int32_t length);
// "#rgb", "#rrggbb" or one of the sixteen colour names; false when unknown.
bool mathml_parse_color(const uint16_t* value, uint8_t rgb[3]);
// A length in points; *signed_value tells whether a sign was written.
double mathml_parse_length(const MathLayout* layout, const uint16_t* value, int32_t level,
                           double reference, bool* signed_value);
int32_t mathml_operator_class(uint32_t c, bool first_child);
