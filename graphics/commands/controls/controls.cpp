// The figure-control builtins. Every worker reads its inputs in one order:
// first the conversions that replace an argument in place (texts encoded,
// numbers made double), deepest first, then the style on top, and only
// then the pointers into the stack, which no later step moves. Records are
// zeroed before they are filled, so geometry and the spare bytes of texts
// are 0.
#include "graphics/commands/controls/controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/model/scales.h"

namespace {

// The value text of a text field: a text that does not fit is written
// again as g with at most 17 digits, which always fits.
constexpr int kValueTextRoom = 32;
constexpr int kMostSignificantDigits = 17;
// Without a precision a conversion has printf's 4 digits, and so does the
// g of an empty format.
constexpr int kDefaultPrecision = 4;
constexpr int kPrecisionCap = 9999;
// settabs: widths and the text they make are bounded long before a sum
// could wrap; a text this long never fits a list.
constexpr int64_t kTextCap = int64_t(1) << 40;

int64_t text_doubles(int64_t length) {
    return (length + 7) / 8;
}

// What a style gives a control: 1 for the default colour, else its line
// colour, the ColorWord 1 stored as 0 so that it does not read as default.
double control_colour(const PlotStyle& style) {
    if (style.flags & kStyleDefaultColor) return kControlDefaultColour;
    return style.line_color == 1 ? 0 : double(style.line_color);
}

// The inputs a control takes before its own: the named id read, any other
// named argument refused (130); with `most` inputs and no named id the
// last is the id. *nin then counts from `least` to most - 1 inputs.
int take_control_id(EngineContext* ctx, int* nin, int least, int most, double* id) {
    bool named = false;
    if (int st = take_named_id(ctx, nin, id, &named)) return st;
    if (count_named_args(ctx, *nin) > 0) return ST_UNKNOWN_NAMED_ARG;
    if (!named && *nin == most) {
        if (int st = pop_real_scalar(ctx, id)) return st;
        --*nin;
    }
    if (*nin >= most) return ST_TOO_MANY_INPUTS;
    if (*nin < least) return ST_TOO_FEW_INPUTS;
    return 0;
}

// Encodes the text at `position` in place (46 for anything but text).
int encode_text(EngineContext* ctx, int position) {
    return arg_get_string_encoded(ctx, position, false, nullptr, nullptr);
}

// Makes the numbers at `position` doubles in place; text is refused (46).
int make_double(EngineContext* ctx, int position) {
    if (value_is_char(ctx, position)) return ST_WRONG_TYPE;
    if (!desc_is_plain(value_descriptor(ctx, position)))
        if (int st = convert_to_float_class(ctx, position, false, nullptr)) return st;
    return 0;
}

// A real matrix, row by row, as the engine stores it.
struct Matrix {
    const double* v = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;
};
int matrix_at(EngineContext* ctx, int position, Matrix* m) {
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, position, &m->rows, &m->cols, &re, &im)) return st;
    if (im != nullptr) return ST_WRONG_TYPE;
    m->v = re;
    return 0;
}

// One piece of a label and the byte that ended it: '\n', '\t', or 0 at
// the end of the text.
struct Segment {
    const char* bytes;
    int32_t length;
    char end;
};

// Cuts a label at line feeds, and at tabs too when asked. Past its end it
// gives empty segments, or, when asked, its last segment again: the fields
// or sliders of one value matrix share the label that is left. The cuts
// fall on ASCII bytes, never inside a UTF-8 character.
class LabelCutter {
public:
    LabelCutter(EncodedBytes text, bool tabs, bool repeat_last)
        : text_(text), tabs_(tabs), repeat_last_(repeat_last) {}
    bool has_more() const { return at_ < text_.length; }
    Segment next() {
        const int32_t start = at_;
        while (at_ < text_.length) {
            const char c = text_.data[at_];
            if (c == '\n' || (tabs_ && c == '\t')) {
                ++at_;
                return Segment{text_.data + start, at_ - 1 - start, c};
            }
            ++at_;
        }
        const Segment last{text_.data + start, at_ - start, 0};
        if (repeat_last_) at_ = start;
        return last;
    }

private:
    EncodedBytes text_;
    bool tabs_;
    bool repeat_last_;
    int32_t at_ = 0;
};

// The label columns of sliders and text fields: a control after a tab
// shares the row of the one before, two columns on; the first of a shared
// row has column 0, one alone on its row `alone`.
class RowColumns {
public:
    explicit RowColumns(int32_t alone) : alone_(alone) {}
    int32_t next(const Segment& s) {
        column_ = previous_end_ == '\t' ? column_ + 2 : (s.end == '\t' ? 0 : alone_);
        previous_end_ = s.end;
        return column_;
    }

private:
    int32_t alone_;
    int32_t column_ = 0;
    char previous_end_ = '\n';
};

// Room for `need` doubles, after the start record on an empty list.
int begin_records(const ListView& list, SubplotRecord* subplot, int64_t need) {
    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(subplot, false);
    return 0;
}

// Appends a zeroed record of n payload doubles; the caller has the room.
double* append_control(const ListView& list, int32_t opcode, double id, double index, int64_t n) {
    double* p = append_header(list, opcode, n);
    p[-3] = id;
    p[-2] = index;
    std::fill(p, p + n, 0.0);
    return p;
}

// The text bytes of a record: copies them and returns the byte after.
char* copy_text(char* out, const char* bytes, int64_t length) {
    if (length > 0) std::memcpy(out, bytes, size_t(length));
    return out + std::max<int64_t>(length, 0);
}
char* text_of(double* slot) {
    return reinterpret_cast<char*>(slot);
}

// The copy of the inputs a worker body reads and changes.
template <typename Body> int on_copy(EngineContext* ctx, int nin, Body body) {
    const int32_t mark = stack_mark(ctx);
    if (int st = stack_dup(ctx, 0, nin)) return st;
    const int st = body();
    stack_drop_to(ctx, mark);
    if (st) return st;
    return stack_drop_below(ctx, 0, nin);
}

// slider ---------------------------------------------------------------

int write_sliders(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    double id = -1;
    if (int st = take_control_id(ctx, &nin, 3, 6, &id)) return st;
    // A fourth input is the style when it is a structure, else the kind;
    // with five, the kind and then the style.
    bool styled = nin == 5;
    if (nin == 4) styled = value_is_struct(ctx, 0) || value_is_list_or_cell(ctx, 0);
    const int kind_at = nin == 5 ? 1 : (nin == 4 && !styled ? 0 : -1);
    const int label_at = nin - 1, value_at = nin - 2, range_at = nin - 3;

    if (int st = encode_text(ctx, label_at)) return st;
    if (int st = make_double(ctx, value_at)) return st;
    if (int st = make_double(ctx, range_at)) return st;
    PlotStyles styles;
    init_plot_style(&styles.base);
    if (styled)
        if (int st = read_top_style(ctx, &styles)) return st;
    uint16_t* kind = nullptr;
    int32_t kind_length = 0;
    if (kind_at >= 0)
        if (int st = arg_get_string16(ctx, kind_at, &kind, &kind_length)) return st;

    Matrix value, range;
    if (int st = matrix_at(ctx, value_at, &value)) return st;
    if (int st = matrix_at(ctx, range_at, &range)) return st;
    if (range.rows == 0 || range.cols == 0) return 0;
    if (range.cols != 2) return ST_BAD_SIZE;
    if (value.rows != range.rows && range.rows != 1) return ST_INCOMPATIBLE_SIZE;
    const EncodedBytes label = encoded_at(ctx, label_at);
    const int32_t count = value.rows, m = value.cols;
    if (count == 0) return 0;

    // The values and their colours, then the label's length and bytes.
    const auto payload = [m](int64_t label_length) {
        return dl::Slider::fixed + 2 * int64_t(m) + 1 + text_doubles(label_length);
    };
    LabelCutter sizes(label, true, true);
    int64_t need = 0;
    for (int32_t i = 0; i < count; ++i)
        need += kRecordHeader + payload(sizes.next().length);
    if (int st = begin_records(list, subplot, need)) return st;

    LabelCutter cutter(label, true, true);
    RowColumns columns(-1);
    for (int32_t i = 0; i < count; ++i) {
        const Segment s = cutter.next();
        const bool logarithmic =
            kind_length > 0 && (kind[i % kind_length] == 'l' || kind[i % kind_length] == 'L');
        double* p = append_control(list, logarithmic ? kOpLogSlider : kOpSlider, id, i + 1,
                                   payload(s.length));
        const double* r = range.v + (range.rows == 1 ? 0 : 2 * int64_t(i));
        p[dl::Slider::low] = r[0];
        p[dl::Slider::high] = r[1];
        p[dl::Slider::column] = columns.next(s);
        p[dl::Slider::count] = m;
        double* values = p + dl::Slider::fixed;
        std::copy(value.v + int64_t(i) * m, value.v + int64_t(i + 1) * m, values);
        for (int32_t j = 0; j < m; ++j)
            values[m + j] = control_colour(styles.of(j));
        values[2 * m] = s.length;
        copy_text(text_of(values + 2 * m + 1), s.bytes, s.length);
    }
    return 0;
}

// button and pushbutton ------------------------------------------------

// Rows of buttons: one per value, and for push buttons also one per line
// of label text left. Each row is checked for room on its own, so the
// rows before a failing one stay.
int write_button_rows(const ListView& list, SubplotRecord* subplot, int32_t opcode, double id,
                      EncodedBytes label, const Matrix& value, const PlotStyles& styles) {
    const bool push = opcode == kOpPushButton;
    const int32_t k = std::max<int32_t>(styles.count, 1);
    LabelCutter cutter(label, false, false);
    for (int32_t i = 0; i < value.rows || (push && cutter.has_more()); ++i) {
        const Segment s = cutter.next();
        const int64_t n = dl::Button::fixed + k + 1 + text_doubles(s.length);
        if (int st = begin_records(list, subplot, kRecordHeader + n)) return st;
        double* p = append_control(list, opcode, id, i + 1, n);
        p[dl::Button::value] = push || i >= value.rows ? 0 : value.v[i];
        p[dl::Button::colours] = k;
        double* colours = p + dl::Button::fixed;
        for (int32_t j = 0; j < k; ++j)
            colours[j] = control_colour(styles.of(j));
        colours[k] = s.length;
        copy_text(text_of(colours + k + 1), s.bytes, s.length);
    }
    return 0;
}

// The kind of a button row from the first letter of the kind text.
int button_opcode(const uint16_t* kind, int32_t length, int32_t* opcode) {
    const uint16_t c = length > 0 ? kind[0] : 'b';
    if (c == 'b' || c == 'B') {
        *opcode = kOpPushButton;
    } else if (c == 'c' || c == 'C') {
        *opcode = kOpCheckBox;
    } else if (c == 'r' || c == 'R') {
        *opcode = kOpRadioButton;
    } else {
        return ST_UNKNOWN_OPTION;
    }
    return 0;
}

int write_buttons(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    double id = -1;
    if (int st = take_control_id(ctx, &nin, 2, 5, &id)) return st;
    const int label_at = nin - 1, value_at = nin - 2;
    if (int st = encode_text(ctx, label_at)) return st;
    if (int st = make_double(ctx, value_at)) return st;
    int32_t opcode = kOpPushButton;
    if (nin >= 3) {
        uint16_t* kind = nullptr;
        int32_t length = 0;
        if (int st = arg_get_string16(ctx, nin - 3, &kind, &length)) return st;
        if (int st = button_opcode(kind, length, &opcode)) return st;
    }
    PlotStyles styles;
    init_plot_style(&styles.base);
    if (nin == 4)
        if (int st = read_top_style(ctx, &styles)) return st;
    Matrix value;
    if (int st = matrix_at(ctx, value_at, &value)) return st;
    if (value.cols > 1) return ST_BAD_SIZE;
    return write_button_rows(list, subplot, opcode, id, encoded_at(ctx, label_at), value, styles);
}

int write_pushbuttons(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    double id = -1;
    if (int st = take_control_id(ctx, &nin, 1, 3, &id)) return st;
    const int label_at = nin - 1;
    if (int st = encode_text(ctx, label_at)) return st;
    PlotStyles styles;
    init_plot_style(&styles.base);
    if (nin == 2)
        if (int st = read_top_style(ctx, &styles)) return st;
    return write_button_rows(list, subplot, kOpPushButton, id, encoded_at(ctx, label_at), Matrix{},
                             styles);
}

// popupmenu ------------------------------------------------------------

int write_popup(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, "$Sli[Si")) return st;
    double id = -1;
    if (int st = take_control_id(ctx, &nin, 3, 5, &id)) return st;
    double colour = kControlDefaultColour;
    if (nin == 4) {
        PlotStyles styles;
        init_plot_style(&styles.base);
        if (int st = read_top_style(ctx, &styles)) return st;
        colour = control_colour(styles.of(0));
        pop_top(ctx);
    }
    int32_t selected = 0;
    if (int st = pop_int_scalar(ctx, false, &selected)) return st;
    // The items take the list's place on top; the label lies below them.
    int count = 0;
    if (int st = top_expand_list(ctx, &count)) return st;
    if (selected < 1 || selected > count) return ST_INDEX_OUT_OF_RANGE;
    for (int k = 0; k <= count; ++k)
        if (int st = encode_text(ctx, k)) return st;

    const EncodedBytes label = encoded_at(ctx, count);
    int64_t items = 0;
    for (int k = 0; k < count; ++k)
        items += encoded_at(ctx, k).length + 1;
    namespace menu = dl::PopupMenu;
    const int64_t n = menu::fixed + text_doubles(label.length + items);
    if (int st = begin_records(list, subplot, kRecordHeader + n)) return st;
    double* p = append_control(list, kOpPopupMenu, id, 0, n);
    p[menu::selected] = selected;
    p[menu::open] = -1;
    p[menu::items] = count;
    p[menu::label_length] = label.length;
    p[menu::items_length] = double(items);
    p[menu::colour] = colour;
    char* text = copy_text(text_of(p + menu::fixed), label.data, label.length);
    // The first item lies deepest; each ends with the record's zero byte.
    for (int k = count - 1; k >= 0; --k) {
        const EncodedBytes item = encoded_at(ctx, k);
        text = copy_text(text, item.data, item.length) + 1;
    }
    return 0;
}

// textfield ------------------------------------------------------------

struct Conversion {
    char letter;
    int precision;
};

bool field_letter(uint16_t c) {
    return c != 0 && c < 128 && std::strchr("EFGKXdefgkox", char(c)) != nullptr;
}

// The conversions of a format one after the other, from the first again
// when it runs out: '%', digits (ignored), an optional '.' and precision
// (0 without digits), a letter; text up to the next '%' is passed over.
class FormatCursor {
public:
    FormatCursor(const uint16_t* format, int32_t length) : format_(format), length_(length) {}
    int next(Conversion* c) {
        if (length_ == 0) {
            *c = Conversion{'g', kDefaultPrecision};
            return 0;
        }
        if (at_ >= length_) at_ = 0;
        if (format_[at_] != '%') return ST_UNKNOWN_OPTION;
        ++at_;
        while (at_ < length_ && is_digit(format_[at_]))
            ++at_;
        int precision = kDefaultPrecision;
        if (at_ < length_ && format_[at_] == '.') {
            ++at_;
            precision = 0;
            for (; at_ < length_ && is_digit(format_[at_]); ++at_)
                precision = std::min(precision * 10 + (format_[at_] - '0'), kPrecisionCap);
        }
        if (at_ >= length_ || !field_letter(format_[at_])) return ST_UNKNOWN_OPTION;
        *c = Conversion{char(format_[at_]), precision};
        ++at_;
        while (at_ < length_ && format_[at_] != '%')
            ++at_;
        return 0;
    }

private:
    static bool is_digit(uint16_t c) { return c >= '0' && c <= '9'; }
    const uint16_t* format_;
    int32_t length_;
    int32_t at_ = 0;
};

// The value's text in a text field.
int32_t field_value_text(const Conversion& c, double value, char* out) {
    int pos = 0;
    if (format_number_by_letter(out, &pos, c.precision, c.letter, value, kValueTextRoom) != 0) {
        pos = 0;
        const char g = c.letter >= 'A' && c.letter <= 'Z' ? 'G' : 'g';
        format_number_by_letter(out, &pos, std::min(c.precision, kMostSignificantDigits), g, value,
                                kValueTextRoom);
    }
    return pos;
}

int field_radix(char letter) {
    if (letter == 'o') return 8;
    if (letter == 'x' || letter == 'X') return 16;
    return 10;
}

int write_text_fields(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                      const PlotStyle* draw_style) {
    if (int st = args_check(ctx, nin, "$SSR[Si")) return st;
    double id = -1;
    if (int st = take_control_id(ctx, &nin, 3, 5, &id)) return st;
    const int label_at = nin - 1, format_at = nin - 2, values_at = nin - 3;
    if (int st = encode_text(ctx, label_at)) return st;
    PlotStyles styles;
    if (draw_style)
        styles.base = *draw_style;
    else
        init_plot_style(&styles.base);
    if (nin == 4)
        if (int st = read_top_style(ctx, &styles)) return st;

    uint16_t* format = nullptr;
    int32_t format_length = 0;
    if (int st = arg_get_string16(ctx, format_at, &format, &format_length)) return st;
    if (format_length > 0 && format[0] != '%') return ST_UNKNOWN_OPTION;
    RealValues values;
    if (int st = get_real_values(ctx, values_at, &values)) return st;
    // Every conversion the fields take is read before the first is written.
    FormatCursor check(format, format_length);
    for (int64_t i = 0; i < values.count; ++i) {
        Conversion c{};
        if (int st = check.next(&c)) return st;
    }

    LabelCutter cutter(encoded_at(ctx, label_at), true, true);
    RowColumns columns(0);
    FormatCursor conversions(format, format_length);
    for (int64_t i = 0; i < values.count; ++i) {
        const Segment s = cutter.next();
        Conversion c{};
        conversions.next(&c);
        char value_text[kValueTextRoom];
        const int32_t v = field_value_text(c, values.v[i], value_text);
        // The value always ends with a NUL, however long its text.
        const int64_t length = std::max<int64_t>(s.length + kTextFieldValueRoom, s.length + v + 2);
        namespace field = dl::TextField;
        const int64_t n = field::fixed + text_doubles(length);
        if (int st = begin_records(list, subplot, kRecordHeader + n)) return st;
        double* p = append_control(list, kOpTextField, id, double(i + 1), n);
        p[field::column] = columns.next(s);
        p[field::value] = values.v[i];
        p[field::colour] = control_colour(styles.of(i));
        p[field::radix] = field_radix(c.letter);
        p[field::length] = double(length);
        char* text = copy_text(text_of(p + field::fixed), s.bytes, s.length);
        copy_text(text + 1, value_text, v);
    }
    return 0;
}

// settabs and vertcontrols ---------------------------------------------

// A field's width in bytes: NaN and negatives 0, bounded far beyond any
// list.
int64_t tab_width(double w) {
    return w > 0 ? int64_t(std::min(std::trunc(w), double(kTextCap))) : 0;
}

int write_tabs(EngineContext* ctx, SubplotRecord* subplot, const ListView& list) {
    const bool from_text = value_is_char(ctx, 0);
    int64_t stops = 0, length = 0;
    EncodedBytes text;
    RealValues widths;
    if (from_text) {
        if (int st = encode_text(ctx, 0)) return st;
        text = encoded_at(ctx, 0);
        length = text.length;
        stops = std::count(text.data, text.data + length, '\t');
        if (length == 0 || text.data[length - 1] != '\t') ++stops;
    } else {
        if (int st = make_double(ctx, 0)) return st;
        if (int st = get_real_values(ctx, 0, &widths)) return st;
        // NaN and negative widths count as 0; the room is known before a
        // byte is written.
        stops = widths.count;
        for (int64_t i = 0; i < stops; ++i)
            length = std::min(length + tab_width(widths.v[i]) + 1, kTextCap);
    }
    // The stops, which the renderer fills in, then the text's length and
    // bytes.
    const int64_t n = dl::Tabs::fixed + stops + 1 + text_doubles(length);
    if (int st = begin_records(list, subplot, kRecordHeader + n)) return st;
    double* p = append_control(list, kOpTabs, -1, -1, n);
    p[dl::Tabs::count] = double(stops);
    p[dl::Tabs::fixed + stops] = double(length);
    char* out = text_of(p + dl::Tabs::fixed + stops + 1);
    if (from_text) {
        copy_text(out, text.data, length);
        return 0;
    }
    for (int64_t i = 0; i < stops; ++i) {
        out = std::fill_n(out, tab_width(widths.v[i]), 'x');
        *out++ = '\t';
    }
    return 0;
}

} // namespace

int slider_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    return on_copy(ctx, nin, [&] { return write_sliders(ctx, nin, subplot, list); });
}

int button_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    return on_copy(ctx, nin, [&] { return write_buttons(ctx, nin, subplot, list); });
}

int pushbutton_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    return on_copy(ctx, nin, [&] { return write_pushbuttons(ctx, nin, subplot, list); });
}

int popupmenu_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    return on_copy(ctx, nin, [&] { return write_popup(ctx, nin, subplot, list); });
}

int textfield_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                     const PlotStyle* draw_style) {
    return on_copy(ctx, nin,
                   [&] { return write_text_fields(ctx, nin, subplot, list, draw_style); });
}

int settabs_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (int st = args_check(ctx, nin, nullptr)) return st;
    if (nin != 1) return nin > 1 ? ST_TOO_MANY_INPUTS : ST_TOO_FEW_INPUTS;
    return on_copy(ctx, nin, [&] { return write_tabs(ctx, subplot, list); });
}

int vertcontrols_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list) {
    if (nin != 1) return nin > 1 ? ST_TOO_MANY_INPUTS : ST_TOO_FEW_INPUTS;
    int ndims = 0;
    int32_t dims[kMaxDims];
    int64_t count = 0;
    if (int st = args_check(ctx, 1, "L")) return st;
    if (int st = arg_get_dims(ctx, 0, &ndims, dims, &count)) return st;
    if (count != 1) return ST_WRONG_ARG_TYPE;
    bool vertical = false;
    if (int st = arg_get_bool(ctx, 0, &vertical)) return st;
    if (int st = begin_records(list, subplot, kRecordHeader + dl::VertControls::fixed)) return st;
    double* p = append_control(list, kOpVertControls, -1, -1, dl::VertControls::fixed);
    p[dl::VertControls::vertical] = vertical ? 1 : 0;
    return stack_drop_below(ctx, 0, 1);
}
