// The payload table: the stored positions it gives the fields, and the
// check of a record's payload against its row (payload_fits) and of a
// whole list (first_unfit_record), on records as a damaged saved state may
// hold them.
#include "graphics/model/record_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Positions that saved lists hold: none may move.
struct Position {
    // Label streamed into the failure message, so a failing row names its field.
    const char* what;
    // The position the header gives the field now.
    int32_t at;
    // The position saved lists were written with; at and stored must match for every row.
    int32_t stored;
};

// Each row ties one header constant to a fixed number, so renumbering any field in the header
// fails this table by name instead of misreading saved lists.
const Position kStoredPositions[] = {
    {"style line colour", dl::Style::line_colour, 2},
    {"style marker", dl::Style::marker, 5},
    {"style face colour", dl::Style::face_colour, 7},
    {"line count", dl::Polyline::count, 8},
    {"line points", dl::Polyline::fixed, 9},
    {"infinite line c", dl::InfiniteLine::c, 6},
    {"3-D line second plane", dl::InfiniteLine3::second, 8},
    {"circle count", dl::Circles::count, 4},
    {"bar kind", dl::Bars::kind, 4},
    {"bar count", dl::Bars::count, 6},
    {"image height", dl::Image::height, 6},
    {"image samples", dl::Image::fixed, 7},
    {"cells columns", dl::Pcolor::columns, 6},
    {"polygon vertices", dl::Polygons3::vertices, 10},
    {"material diffuse", dl::Material::diffuse, 1},
    {"sensor drag flags", dl::Sensor3::drag, 1},
    {"discrete den degree", dl::TfSampled::den_degree, 2},
    {"sigma inputs", dl::SsInputs::inputs, 2},
    {"grid line value", dl::GridLine::value, 4},
    {"text length", dl::Text::length, 4},
    {"formula length", dl::Math::length, 7},
    {"legend half height", dl::Legend::half_height, 5},
    {"legend styles", dl::Legend::fixed, 6},
    {"slider count", dl::Slider::count, 7},
    {"button colours", dl::Button::colours, 5},
    {"popup colour", dl::PopupMenu::colour, 13},
    {"popup texts", dl::PopupMenu::fixed, 14},
    {"text field radix", dl::TextField::radix, 7},
    {"text field texts", dl::TextField::fixed, 9},
    {"font colour", dl::Font::colour, 2},
    {"lights", dl::rest_per<kOpLight>, 6},
};

TEST(PayloadTable, FieldsKeepTheirStoredPositions) {
    for (const Position& p : kStoredPositions)
        EXPECT_EQ(p.at, p.stored) << p.what;
    // Opcode values are held fixed the same way, and the layout and name lookups are checked on a
    // few opcodes, opcode 0 included.
    EXPECT_EQ(kOpBodeMag, 21);
    EXPECT_EQ(kOpDStepSs, 42);
    EXPECT_EQ(payload_layout(kOpDBodeMag), PayloadLayout::TfSampled);
    EXPECT_EQ(payload_layout(kOpDNyquist), PayloadLayout::Tf);
    EXPECT_EQ(payload_layout(0), PayloadLayout::Empty);
    EXPECT_EQ(display_opcode_name(kOpSigmaSs), std::string("SigmaSs"));
}

// Copies at most the first 8 bytes of the string into a zeroed double, the way a text of up to 8
// bytes sits in one payload double; longer strings are cut, and bytes past the string stay zero.
double text_double(const char* bytes) {
    double d = 0;
    std::memcpy(&d, bytes, std::min<size_t>(std::strlen(bytes), 8));
    return d;
}

// One payload_fits case: the opcode, the payload exactly as stored, and whether it must fit.
struct FitCase {
    const char* what;
    int32_t opcode;
    std::vector<double> payload;
    bool fits;
};

// A NaN count must be refused like a negative or fractional one, since it names no whole number of
// elements.
const double kNaN = std::nan("");

// The sizes follow the positions above. Polyline's count sits at 8 and its points start at 9, so a
// count of 0 needs exactly 9 doubles. Circles' count sits at 4, and with count 2 the row takes 11
// doubles, so 10 fails. Texts take their byte count in doubles rounded up: 8 bytes fit in the one
// double after Text::length at 4, while 9 do not. Opcode 0 and opcode 78 both fit whatever their
// payload.
const FitCase kFitCases[] = {
    // Nothing after the fixed fields: n covers them, spare doubles allowed.
    {"infinite line", kOpInfiniteLine, {0, 0, 0, 0, 1, 2, 3}, true},
    {"infinite line without c", kOpInfiniteLine, {0, 0, 0, 0, 1, 2}, false},
    {"alternate scale with a spare double", kOpAltScale, {1, 9}, true},
    {"empty subplot start", kOpSubplotStart, {}, false},
    {"font end", kOpFontEnd, {}, true},
    // Arrays counted by a field.
    {"circles", kOpCircles, {0, 0, 0, 0, 2, 1, 2, 3, 4, 5, 6}, true},
    {"circles one radius short", kOpCircles, {0, 0, 0, 0, 2, 1, 2, 3, 4, 5}, false},
    {"line of 0 points", kOpPolyline, {0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    {"line with a fractional count", kOpPolyline, {0, 0, 0, 0, 0, 0, 0, 0, 0.5, 1}, false},
    {"line with a negative count", kOpPolyline, {0, 0, 0, 0, 0, 0, 0, 0, -1}, false},
    {"line with a NaN count", kOpPolyline, {0, 0, 0, 0, 0, 0, 0, 0, kNaN}, false},
    {"q-line needs three arrays", kOpPolylineQ, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2}, false},
    {"colour map", kOpColormap, {1, 0.1, 0.2, 0.3}, true},
    {"region count past the end", kOpActiveRegion, {3, 0, 0, 1, 1}, false},
    // Texts counted by their bytes.
    {"text of 8 bytes", kOpText, {0, 0, 0, 0, 8, text_double("abcdefgh")}, true},
    {"text of 9 bytes in one double", kOpText, {0, 0, 0, 0, 9, text_double("abcdefgh")}, false},
    {"text box", kOpTextBox, {2, text_double("ab")}, true},
    {"formula without its length", kOpMath, {0, 0, 0, 0, 0, 0, 0}, false},
    // Arrays, then a text.
    {"tabs", kOpTabs, {2, 10, 20, 3, text_double("a\tb")}, true},
    {"tabs without the text's length", kOpTabs, {2, 10, 20}, false},
    {"slider", kOpSlider, {0, 1, 0, 0, 0, 0, 0, 1, 0.5, 1, 0}, true},
    {"slider with its label cut", kOpSlider, {0, 1, 0, 0, 0, 0, 0, 1, 0.5, 1, 9}, false},
    {"buttons", kOpCheckBox, {0, 0, 0, 0, 0, 1, 1, 0}, true},
    // Whatever n leaves.
    {"sensor with no values", kOpSensor3, {'s', 1}, true},
    {"font without a colour", kOpFont, {12, 0}, false},
    {"no lights", kOpLight, {}, true},
    // Shapes of their own.
    {"bars of an unknown kind", kOpBars, {0, 0, 0, 0, 4, 1, 0}, false},
    {"interval bars need the bases", kOpBars, {0, 0, 0, 0, 2, 1, 1, 5, 6}, false},
    {"interval bars", kOpBars, {0, 0, 0, 0, 2, 1, 1, 5, 6, 7}, true},
    {"grey image of 2 x 4 bytes", kOpImage, {0, 2, 4, 0, 0, 1, 1, 0}, true},
    {"rgb image needs 24 bytes", kOpImage, {1, 2, 4, 0, 0, 1, 1, 0, 0}, false},
    {"16-bit image of 2 x 4 samples", kOpImageRgb, {0, 2, 4, 0, 0, 1, 1, 0, 0}, true},
    {"16-bit image short of its samples", kOpImageRgb, {0, 2, 4, 0, 0, 1, 1, 0}, false},
    {"masked image with its mask", kOpImage, {16, 2, 4, 0, 0, 1, 1, 0, 0}, true},
    {"masked image short of its mask", kOpImage, {16, 2, 4, 0, 0, 1, 1, 0}, false},
    {"cells with x a vector", kOpPcolor, {0, 0, 0, 0, 1, 1, 2, 5, 6, 1, 2}, true},
    {"cells with x a matrix", kOpPcolor, {0, 0, 0, 0, 2, 1, 2, 5, 6, 1, 2}, true},
    {"cells with y missing", kOpPcolor, {0, 0, 0, 0, 4, 1, 2, 5, 6}, false},
    {"huge cell counts", kOpPcolor, {0, 0, 0, 0, 10, 2e9, 2e9, 0}, false},
    {"triangle",
     kOpPolygons3,
     {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 3, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
     true},
    {"triangle without its numbers",
     kOpPolygons3,
     {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 3, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
     false},
    {"transfer function", kOpBodeMag, {1, 0, 1, 2, 3}, true},
    {"transfer function one short", kOpBodeMag, {1, 1, 1, 2, 3}, false},
    {"sampled transfer function", kOpDBodeMag, {0.1, 0, 0, 2, 3}, true},
    {"state space of one input", kOpStepSs, {1, 1, 4, 5, 6, 7}, true},
    {"state space of two inputs", kOpSigmaSs, {1, 1, 2, 4, 5, 6, 7, 8, 9}, true},
    {"state space short of its second input", kOpSigmaSs, {1, 1, 2, 4, 5, 6, 7}, false},
    {"state space with huge sizes", kOpSigmaSs, {2e9, 2e9, 2e9, 0}, false},
    {"initial condition", kOpDinitial, {0.1, 1, 1, 2, 3, 4}, true},
    {"complex polynomial", kOpPolyComplex, {1, 1, 2, 0, 0}, true},
    {"complex polynomial without its imaginary parts", kOpPolyComplex, {1, 1, 2}, false},
    {"extended locus", kOpErlocus, {1, 1, 2, 3, 1, 4, 0}, true},
    {"extended locus with a spare double", kOpErlocus, {1, 1, 2, 3, 1, 4, 0, 0}, false},
    {"extended locus of degree 0", kOpErlocus, {0, 1, 0}, false},
    {"legend", kOpLegend, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, text_double("ab")}, true},
    {"legend without its text", kOpLegend, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"ticks", kOpTicks, {0, 1, 0.5, 1, 2, 1, text_double("a")}, true},
    {"ticks with the second count past the end", kOpTicks, {0, 1, 0.5, 3, 2, 1}, false},
    {"popup", kOpPopupMenu, {1, -1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, text_double("Ax")}, true},
    {"popup texts past the end",
     kOpPopupMenu,
     {1, -1, 1, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
     false},
    {"no such opcode", 0, {}, true},
    {"an opcode past the table", 78, {kNaN}, true},
};

TEST(PayloadFits, EveryShapeOfTheTable) {
    for (const FitCase& c : kFitCases) {
        // A buffer as long as the payload: a read past n trips the sanitizer.
        std::vector<double> payload = c.payload;
        // n is the payload's own length, so the fit is judged on exactly the doubles the case
        // lists; the leading 0 and the two -1 fields are the same in every case.
        const ListRecord r{0, c.opcode, -1, -1, int32_t(payload.size()), payload.data()};
        EXPECT_EQ(payload_fits(r), c.fits) << c.what;
    }
}

// [opcode, -1, -1, n, payload...] for each record.
std::vector<double> list_of(const std::vector<std::pair<int32_t, std::vector<double>>>& records) {
    // Flattens the records into one buffer of doubles, in the form the list walk reads.
    std::vector<double> list;
    for (const auto& [opcode, payload] : records) {
        // The header is four doubles, so each record takes 4 plus its payload's length, and the
        // next header starts right after it.
        list.insert(list.end(), {double(opcode), -1, -1, double(payload.size())});
        list.insert(list.end(), payload.begin(), payload.end());
    }
    return list;
}

TEST(PayloadFits, FirstUnfitRecordOfAList) {
    // Records start at offsets 0, 5 and 10 (headers of 4 plus payloads of 1, 1 and 2), and the
    // list ends at 16.
    const std::vector<double> fine =
        list_of({{kOpSubplotStart, {0}}, {kOpAltScale, {1}}, {kOpTextBox, {1, text_double("a")}}});
    // -1 means every record fitted.
    EXPECT_EQ(first_unfit_record(fine.data(), int32_t(fine.size())), -1);

    // The unfit record, not the fitting one before it; a start further on
    // passes it.
    const std::vector<double> unfit =
        list_of({{kOpSubplotStart, {0}}, {kOpTextBox, {9, 0}}, {kOpAltScale, {}}});
    // Records sit at 0, 5 and 11; the text box at 5 claims 9 bytes in one double, so the result is
    // its header's offset, 5, and not the subplot start at 0.
    EXPECT_EQ(first_unfit_record(unfit.data(), int32_t(unfit.size())), 5);
    // Starting the walk at 11 skips the bad text box; the alternate scale there, with an empty
    // payload, is then the first unfit record.
    EXPECT_EQ(first_unfit_record(unfit.data(), int32_t(unfit.size()), 11), 11);
    // Cutting the last 4 doubles ends the list at 11, so a walk starting there finds nothing and
    // returns -1.
    EXPECT_EQ(first_unfit_record(unfit.data(), int32_t(unfit.size()) - 4, 11), -1);

    // A framing the walk cannot follow counts where it stops.
    std::vector<double> corrupt = fine;
    // Index 3 of the second header, at 5, is its n; 100 reaches past the list's 16 doubles.
    corrupt[5 + 3] = 100;
    // The walk cannot reach a next header, so it reports the record whose n it could not follow.
    EXPECT_EQ(first_unfit_record(corrupt.data(), int32_t(corrupt.size())), 5);
}

} // namespace
