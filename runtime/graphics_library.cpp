// The graphics table: the graphics builtins, registered after the figure
// table. Every row is here already, since the order is part of saved
// applications; a builtin still to be written answers 1000. A row names
// its pattern (runtime/graphics_frame.h) and its worker.
#include "runtime/graphics_library.h"

#include "engine/builtin.h"
#include "graphics/commands/controls/controls.h"
#include "graphics/commands/lti/design_grid_writers.h"
#include "graphics/commands/lti/lsim.h"
#include "graphics/commands/lti/movezero.h"
#include "graphics/commands/lti/response_plots.h"
#include "graphics/commands/lti/root_plots.h"
#include "graphics/commands/lti/time_responses.h"
#include "graphics/commands/plots/area_bars.h"
#include "graphics/commands/plots/contours.h"
#include "graphics/commands/plots/function_plots.h"
#include "graphics/commands/plots/image_writers.h"
#include "graphics/commands/plots/line_plots.h"
#include "graphics/commands/plots/polar_plots.h"
#include "graphics/commands/plots/surfaces.h"
#include "graphics/commands/plots/text_plots.h"
#include "graphics/commands/settings/figure_style.h"
#include "graphics/commands/settings/scene_settings.h"
#include "graphics/commands/settings/style_args.h"
#include "graphics/commands/settings/subplot_settings.h"
#include "runtime/graphics_frame.h"
#include "runtime/layout_builtins.h"
#include "runtime/scale_builtins.h"

namespace {

// The line plots start from the figure's draw style.
const PlotStyle* draw_style(const GraphicsTarget& t) {
    // Reads through t.record, so a record must be there. run_graphics_pattern guarantees one for
    // the plot, setting and camera patterns; only a response builtin asked for outputs can reach
    // its worker with record null.
    return &t.record->figure_settings.styles[kDrawStyle];
}

// What shows where nothing is drawn on the plot.
ColorWord plot_background(const GraphicsTarget& t) {
    // The fill color of the plot-background style; only the contour builtins use it, and they pass
    // it beside the draw style.
    return t.record->figure_settings.styles[kPlotbgStyle].fill_color;
}

// plot and plot3 share plot_line_worker and differ only in the bool it receives, false here and
// true in plot_3d. Both are plot rows, so the subplot and the list come from an open list, and the
// figure is flagged on success.
int plot_2d(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return plot_line_worker(ctx, nargin, t.subplot, false, t.list, draw_style(t));
}

int plot_3d(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return plot_line_worker(ctx, nargin, t.subplot, true, t.list, draw_style(t));
}

// line and line3 follow the same scheme with line_worker.
int line_2d(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return line_worker(ctx, nargin, t.subplot, false, t.list, draw_style(t));
}

int line_3d(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return line_worker(ctx, nargin, t.subplot, true, t.list, draw_style(t));
}

// figurestyle works on the current figure's settings (made when code that
// runs for no instance has none). A value given lays the current subplot
// out again, so that new fonts and margins show at the next paint.
int builtin_figurestyle(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    // The selector is the address of a BuiltinEnvironment; a null one, or one without a block,
    // ends in ST_BAD_CONTEXT before anything is touched.
    auto* env = reinterpret_cast<BuiltinEnvironment*>(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr) return ST_BAD_CONTEXT;
    // As in run_graphics_pattern, a figure is created only for code running for no instance while
    // none is current. Unlike there, a failing creation's status is returned as it is, with no
    // request to grow the block.
    if (env->instance_id == -1 && block->current_figure == -1)
        if (int st = ensure_current_figure(block)) return st;
    InstanceRecord* r = find_instance_record(block, env->instance_id);
    // A record not found for the environment's id also ends in ST_BAD_CONTEXT, and nothing is
    // flagged.
    if (r == nullptr) return ST_BAD_CONTEXT;
    const int st = figure_style_worker(&r->figure_settings, ctx, nargin, nargout);
    // Only a successful call with at least two inputs counts as a change; with fewer inputs, or on
    // failure, neither the subplot nor the figure is flagged.
    if (st == 0 && nargin >= 2) {
        const int32_t k = block->current_subplot;
        // The current subplot is marked only when its index lies in 0 .. kSubplotCount - 1, while
        // the figure's DISPLAY_CHANGED is set either way.
        if (k >= 0 && k < kSubplotCount) r->subplots[k].relayout = 1;
        r->flags |= DISPLAY_CHANGED;
    }
    return st;
}

// defaultstyle works on the settings that instances made later start from.
int builtin_defaultstyle(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    auto* env = reinterpret_cast<BuiltinEnvironment*>(selector);
    InstanceBlockHeader* block = env != nullptr ? env->block : nullptr;
    if (block == nullptr) return ST_BAD_CONTEXT;
    // There is no pattern and no figure here: the block-wide settings change, and no instance is
    // flagged DISPLAY_CHANGED.
    return figure_style_worker(&block->figure_settings, ctx, nargin, nargout);
}

// Bound straight into the table with no pattern, so it creates no figure, needs no open list, and
// ignores nargout and the selector.
int builtin_plotset(EngineContext* ctx, int nargin, int, uintptr_t) {
    return plotset_worker(ctx, nargin);
}

// A setting row: the worker is passed nargout for its answers, and the figure is flagged only when
// the call succeeded and was given an input.
int scale(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return scale_worker(ctx, nargin, nargout, t.subplot, t.list);
}

// altscale receives no nargout; its row is a setting pattern as well.
int altscale(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return altscale_worker(ctx, nargin, t.subplot, t.list);
}

// daspect and scalefactor work on the subplot alone and get no list, yet both rows still need the
// running instance's list open. daspect is a setting row and scalefactor a plot row, so
// scalefactor flags the figure on success even with no input.
int daspect(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return daspect_worker(ctx, nargin, nargout, t.subplot);
}

int scalefactor(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return scalefactor_worker(ctx, nargin, nargout, t.subplot);
}

// plotoption, label and title change only the subplot; as plot rows they still need an open list
// before the worker runs.
int plotoption(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return plotoption_worker(ctx, nargin, t.subplot);
}

int label(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return label_worker(ctx, nargin, t.subplot);
}

int title(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return title_worker(ctx, nargin, t.subplot);
}

// ticks and tickformat are given both the subplot and the list.
int ticks(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return ticks_worker(ctx, nargin, t.subplot, t.list);
}

int tickformat(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return tickformat_worker(ctx, nargin, t.subplot, t.list);
}

// legend is given the draw style, as the line plots are.
int legend(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return legend_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

int image(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return image_worker(ctx, nargin, t.subplot, t.list);
}

int pcolor(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return pcolor_worker(ctx, nargin, t.subplot, t.list);
}

// colormap gets nargout to answer; as a setting row, it flags the figure only when given an input.
int colormap(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return colormap_worker(ctx, nargin, nargout, t.subplot, t.list);
}

int plotpoly(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return plotpoly_worker(ctx, nargin, t.subplot, t.list);
}

// mesh and surf share surface_worker, whose bool comes before nargin here: false for mesh and true
// for surf.
int mesh(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return surface_worker(ctx, false, nargin, t.subplot, t.list);
}

int surf(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return surface_worker(ctx, true, nargin, t.subplot, t.list);
}

// The controls (slider, button, pushbutton, popupmenu, textfield, settabs, vertcontrols) are plot
// rows like the curves and write into the same list; of them, only textfield takes the draw style.
int slider(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return slider_worker(ctx, nargin, t.subplot, t.list);
}

int button(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return button_worker(ctx, nargin, t.subplot, t.list);
}

int pushbutton(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return pushbutton_worker(ctx, nargin, t.subplot, t.list);
}

int popupmenu(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return popupmenu_worker(ctx, nargin, t.subplot, t.list);
}

int textfield(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return textfield_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

int settabs(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return settabs_worker(ctx, nargin, t.subplot, t.list);
}

int vertcontrols(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return vertcontrols_worker(ctx, nargin, t.subplot, t.list);
}

int area(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return area_worker(ctx, nargin, t.subplot, t.list);
}

// bar and barh share bar_worker; the bool is false for bar and true for barh.
int bar(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return bar_worker(ctx, false, nargin, t.subplot, t.list);
}

int barh(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return bar_worker(ctx, true, nargin, t.subplot, t.list);
}

// fplot is called again each time f returns; the list's place tells it
// whether f wrote to the list meanwhile.
int fplot(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    // The place is read from the block afresh at each call, so a call made after f returned sees
    // the list's owner and base as they stand then.
    const ListPlace place{t.block->list_instance, t.block->list_base};
    return fplot_worker(ctx, nargin, t.subplot, t.list, place, draw_style(t));
}

// contour and contour3 share contour_lines with the bool false or true, and they also pass the
// plot background.
int contour_2d(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return contour_lines(ctx, nargin, t.subplot, false, t.list, draw_style(t), plot_background(t));
}

int contour_3d(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return contour_lines(ctx, nargin, t.subplot, true, t.list, draw_style(t), plot_background(t));
}

// polar, circle and quiver draw with the figure's draw style; activeregion gets none.
int polar(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return polar_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

int circle(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return circle_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

int activeregion(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return activeregion_worker(ctx, nargin, t.subplot, t.list);
}

int quiver(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return quiver_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

// text and math share text_worker with the bool false or true, and neither is given a style.
int text(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return text_worker(ctx, nargin, t.subplot, false, t.list);
}

int math(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return text_worker(ctx, nargin, t.subplot, true, t.list);
}

// fontset, like plotset and responseset, is bound without a pattern, so it is handed no figure,
// subplot or list.
int builtin_fontset(EngineContext* ctx, int nargin, int, uintptr_t) {
    return fontset_worker(ctx, nargin);
}

// lightangle, material and sensor3 are plot rows; they get the subplot and the list.
int lightangle(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return lightangle_worker(ctx, nargin, t.subplot, t.list);
}

int material(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return material_worker(ctx, nargin, t.subplot, t.list);
}

int sensor3(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return sensor3_worker(ctx, nargin, t.subplot, t.list);
}

// The field is a template argument, so campos, camtarget and camup each bind their own instance of
// this one function to camera_field_worker.
template <CameraField F>
int camera_field(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return camera_field_worker(ctx, nargin, nargout, t.subplot, F);
}

// The camera workers are camera rows: no figure is created and no open list is needed, only a
// record with a current subplot in range. The figure is flagged when the call succeeded and was
// given an input.
int camdolly(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return camdolly_worker(ctx, nargin, t.subplot);
}

int camorbit(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return camorbit_worker(ctx, nargin, t.subplot);
}

int campan(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return campan_worker(ctx, nargin, t.subplot);
}

int camroll(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return camroll_worker(ctx, nargin, t.subplot);
}

int camzoom(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return camzoom_worker(ctx, nargin, t.subplot);
}

// camproj and camva also receive nargout.
int camproj(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return camproj_worker(ctx, nargin, nargout, t.subplot);
}

int camva(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    return camva_worker(ctx, nargin, nargout, t.subplot);
}

// The control-design grids start from the figure's grid style.
template <const GridOpcodes& O>
int design_grid(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    // The opcode table is a reference template argument, so zgrid, sgrid, hgrid and ngrid each
    // bind design_grid to their own table; record is never null here, since these are plot rows.
    return grid_plot_worker(ctx, O, nargin, t.subplot, t.list,
                            &t.record->figure_settings.styles[kGridStyle]);
}

// The response plots; outside any figure (outputs only) there is no draw
// style and the built-in default serves.
using RB = ResponseBuiltin;

template <RB B> int response(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    // With outputs outside any figure, record is null and the worker gets a null style. The
    // subplot can be null even with a record, when that instance's list is not open, so the worker
    // has to accept both cases.
    const PlotStyle* style = t.record != nullptr ? draw_style(t) : nullptr;
    return response_plot_worker(ctx, nargin, nargout, t.subplot, style, response_plot_traits(B),
                                t.list);
}

// initial and dinitial need a subplot even for their outputs.
template <bool D>
int initial(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    // D reaches the worker as a plain bool: false for initial and true for dinitial.
    const PlotStyle* style = t.record != nullptr ? draw_style(t) : nullptr;
    return initial_response_worker(ctx, D, nargin, nargout, t.subplot, t.list, style);
}

// lsim and dlsim follow the same scheme, with a null style when no record is found.
template <bool D> int lsim(EngineContext* ctx, int nargin, int nargout, const GraphicsTarget& t) {
    const PlotStyle* style = t.record != nullptr ? draw_style(t) : nullptr;
    return lsim_worker(ctx, D, nargin, nargout, t.subplot, t.list, style);
}

// hstep, erlocus and plotroots are plot rows, unlike the other control-design plots, so their
// workers never run without an open list and always get a record.
int hstep(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return hstep_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

// Bound without a pattern, like plotset.
int builtin_responseset(EngineContext* ctx, int nargin, int, uintptr_t) {
    return responseset_worker(ctx, nargin);
}

int plotroots(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return plotroots_worker(ctx, nargin, t.subplot, t.list, draw_style(t));
}

int erlocus(EngineContext* ctx, int nargin, int, const GraphicsTarget& t) {
    return erlocus_worker(ctx, nargin, t.subplot, t.list);
}

} // namespace

// The first row has no handler and the last is value-initialised. Between them, each handler is
// either a builtin_ function or one pattern template bound to one worker; among the pattern rows,
// only pattern_r ones let a call with outputs run without a figure.
const BuiltinRecord kGraphicsLibraryTable[] = {
    {nullptr, 0, 0, "!Velkorn", 0, 0, 0, 0},
    {handler_address(builtin_vkwindowsize), 0, 0, "vkwindowsize", 0, 1, 0, 1},
    {handler_address(builtin_movezero), 0, 0, "movezero", 3, 3, 1, 2},
    {handler_address(builtin_subplots), 0, 0, "subplots", 0, 1, 0, 1},
    {handler_address(builtin_subplotprops), 0, 0, "subplotprops", 0, 2, 0, 2},
    {handler_address(builtin_subplotsync), 0, 0, "subplotsync", 0, 1, 0, 1},
    {handler_address(builtin_subplotpos), 0, 0, "subplotpos", 0, 1, 0, 1},
    {handler_address(builtin_subplotspring), 0, 0, "subplotspring", 0, 1, 0, 1},
    {handler_address(builtin_subplotsize), 0, 0, "subplotsize", 0, 2, 0, 2},
    {handler_address(builtin_subplotparam), 0, 0, "subplotparam", 0, 1, 0, 1},
    {handler_address(builtin_scalesync), 0, 0, "scalesync", 1, 2, 0, 0},
    {handler_address(builtin_scaleoverview), 0, 0, "scaleoverview", 1, 2, 0, 0},
    {handler_address(builtin_clf), 0, 0, "clf", 0, 0, 0, 0},
    {handler_address(builtin_redraw), 0, 0, "redraw", 0, 0, 0, 0},
    {handler_address(builtin_subplot), 0, 0, "subplot", 1, 3, 0, 0},
    {handler_address(pattern_p<plot_2d>), 0, 0, "plot", 1, 65, 0, 0},
    {handler_address(pattern_p<plot_3d>), 0, 0, "plot3", 3, 65, 0, 0},
    {handler_address(pattern_p<line_2d>), 0, 0, "line", 2, 65, 0, 0},
    {handler_address(pattern_p<line_3d>), 0, 0, "line3", 2, 65, 0, 0},
    {handler_address(pattern_p<area>), 0, 0, "area", 1, 65, 0, 0},
    {handler_address(pattern_p<polar>), 0, 0, "polar", 2, 65, 0, 0},
    {handler_address(pattern_p<fplot>), 0, 0, "fplot", 1, 65, 0, 0},
    {handler_address(pattern_p<circle>), 0, 0, "circle", 3, 65, 0, 0},
    {handler_address(pattern_p<activeregion>), 0, 0, "activeregion", 3, 65, 0, 0},
    {handler_address(pattern_p<contour_2d>), 0, 0, "contour", 1, 4, 0, 0},
    {handler_address(pattern_p<contour_3d>), 0, 0, "contour3", 1, 4, 0, 0},
    {handler_address(pattern_p<bar>), 0, 0, "bar", 1, 65, 0, 0},
    {handler_address(pattern_p<barh>), 0, 0, "barh", 1, 65, 0, 0},
    {handler_address(pattern_p<quiver>), 0, 0, "quiver", 2, 65, 0, 0},
    {handler_address(pattern_p<text>), 0, 0, "text", 1, 65, 0, 0},
    {handler_address(pattern_p<math>), 0, 0, "math", 3, 65, 0, 0},
    {handler_address(builtin_fontset), 0, 0, "fontset", 0, 65, 1, 1},
    {handler_address(pattern_p<image>), 0, 0, "image", 1, 65, 0, 0},
    {handler_address(pattern_p<pcolor>), 0, 0, "pcolor", 1, 65, 0, 0},
    {handler_address(pattern_s<colormap>), 0, 0, "colormap", 0, 1, 0, 1},
    {handler_address(pattern_p<plotpoly>), 0, 0, "plotpoly", 4, 65, 0, 0},
    {handler_address(pattern_p<mesh>), 0, 0, "mesh", 1, 65, 0, 0},
    {handler_address(pattern_p<surf>), 0, 0, "surf", 1, 65, 0, 0},
    {handler_address(pattern_p<slider>), 0, 0, "slider", 3, 65, 0, 0},
    {handler_address(pattern_p<button>), 0, 0, "button", 2, 65, 0, 0},
    {handler_address(pattern_p<pushbutton>), 0, 0, "pushbutton", 1, 65, 0, 0},
    {handler_address(pattern_p<popupmenu>), 0, 0, "popupmenu", 3, 65, 0, 0},
    {handler_address(pattern_p<textfield>), 0, 0, "textfield", 3, 65, 0, 0},
    {handler_address(pattern_p<settabs>), 0, 0, "settabs", 1, 1, 0, 0},
    {handler_address(pattern_p<vertcontrols>), 0, 0, "vertcontrols", 1, 1, 0, 0},
    {handler_address(pattern_r<response<RB::bodemag>>), 0, 0, "bodemag", 2, 65, 0, 2},
    {handler_address(pattern_r<response<RB::bodephase>>), 0, 0, "bodephase", 2, 65, 0, 2},
    {handler_address(pattern_r<response<RB::nyquist>>), 0, 0, "nyquist", 2, 65, 0, 3},
    {handler_address(pattern_r<response<RB::nichols>>), 0, 0, "nichols", 2, 65, 0, 3},
    {handler_address(pattern_r<response<RB::sigma>>), 0, 0, "sigma", 4, 65, 0, 2},
    {handler_address(pattern_r<response<RB::dbodemag>>), 0, 0, "dbodemag", 3, 65, 0, 2},
    {handler_address(pattern_r<response<RB::dbodephase>>), 0, 0, "dbodephase", 3, 65, 0, 2},
    {handler_address(pattern_r<response<RB::dnyquist>>), 0, 0, "dnyquist", 2, 65, 0, 3},
    {handler_address(pattern_r<response<RB::dnichols>>), 0, 0, "dnichols", 2, 65, 0, 3},
    {handler_address(pattern_r<response<RB::dsigma>>), 0, 0, "dsigma", 5, 65, 0, 2},
    {handler_address(pattern_r<response<RB::step>>), 0, 0, "step", 2, 65, 0, 2},
    {handler_address(pattern_r<response<RB::dstep>>), 0, 0, "dstep", 3, 65, 0, 2},
    {handler_address(pattern_r<response<RB::impulse>>), 0, 0, "impulse", 2, 65, 0, 2},
    {handler_address(pattern_r<response<RB::dimpulse>>), 0, 0, "dimpulse", 3, 65, 0, 2},
    {handler_address(pattern_r<lsim<false>>), 0, 0, "lsim", 4, 65, 0, 2},
    {handler_address(pattern_r<lsim<true>>), 0, 0, "dlsim", 4, 65, 0, 2},
    {handler_address(pattern_r<initial<false>>), 0, 0, "initial", 3, 65, 0, 2},
    {handler_address(pattern_r<initial<true>>), 0, 0, "dinitial", 4, 65, 0, 2},
    {handler_address(pattern_p<hstep>), 0, 0, "hstep", 5, 65, 0, 0},
    {handler_address(pattern_r<response<RB::rlocus>>), 0, 0, "rlocus", 2, 65, 0, 1},
    {handler_address(pattern_p<erlocus>), 0, 0, "erlocus", 2, 4, 0, 0},
    {handler_address(pattern_p<plotroots>), 0, 0, "plotroots", 1, 65, 0, 0},
    {handler_address(pattern_p<design_grid<kZgridOpcodes>>), 0, 0, "zgrid", 0, 65, 0, 0},
    {handler_address(pattern_p<design_grid<kSgridOpcodes>>), 0, 0, "sgrid", 0, 65, 0, 0},
    {handler_address(pattern_p<design_grid<kHgridOpcodes>>), 0, 0, "hgrid", 0, 65, 0, 0},
    {handler_address(pattern_p<design_grid<kNgridOpcodes>>), 0, 0, "ngrid", 0, 65, 0, 0},
    {handler_address(builtin_responseset), 0, 0, "responseset", 0, 65, 1, 1},
    {handler_address(pattern_s<scale>), 0, 0, "scale", 0, 3, 0, 2},
    {handler_address(pattern_s<altscale>), 0, 0, "altscale", 1, 1, 0, 0},
    {handler_address(pattern_s<daspect>), 0, 0, "daspect", 0, 1, 0, 1},
    {handler_address(pattern_p<scalefactor>), 0, 0, "scalefactor", 0, 1, 0, 1},
    {handler_address(pattern_p<plotoption>), 0, 0, "plotoption", 0, 64, 0, 0},
    {handler_address(pattern_p<label>), 0, 0, "label", 1, 3, 0, 0},
    {handler_address(pattern_p<title>), 0, 0, "title", 1, 1, 0, 0},
    {handler_address(pattern_p<ticks>), 0, 0, "ticks", 2, 4, 0, 0},
    {handler_address(pattern_p<tickformat>), 0, 0, "tickformat", 2, 2, 0, 0},
    {handler_address(pattern_p<legend>), 0, 0, "legend", 1, 2, 0, 0},
    {handler_address(builtin_figurestyle), 0, 0, "figurestyle", 1, 65, 0, 1},
    {handler_address(builtin_defaultstyle), 0, 0, "defaultstyle", 1, 65, 0, 1},
    {handler_address(builtin_plotset), 0, 0, "plotset", 0, 65, 1, 1},
    {handler_address(pattern_p<lightangle>), 0, 0, "lightangle", 2, 3, 0, 0},
    {handler_address(pattern_p<material>), 0, 0, "material", 1, 1, 0, 0},
    {handler_address(pattern_p<sensor3>), 0, 0, "sensor3", 3, 65, 0, 0},
    {handler_address(pattern_c<camera_field<CameraField::position>>), 0, 0, "campos", 0, 1, 0, 1},
    {handler_address(pattern_c<camera_field<CameraField::target>>), 0, 0, "camtarget", 0, 1, 0, 1},
    {handler_address(pattern_c<camera_field<CameraField::up>>), 0, 0, "camup", 0, 1, 0, 1},
    {handler_address(pattern_c<camdolly>), 0, 0, "camdolly", 1, 1, 0, 0},
    {handler_address(pattern_c<camorbit>), 0, 0, "camorbit", 1, 2, 0, 0},
    {handler_address(pattern_c<campan>), 0, 0, "campan", 2, 2, 0, 0},
    {handler_address(pattern_c<camroll>), 0, 0, "camroll", 1, 1, 0, 0},
    {handler_address(pattern_c<camzoom>), 0, 0, "camzoom", 1, 1, 0, 0},
    {handler_address(pattern_c<camproj>), 0, 0, "camproj", 0, 1, 0, 1},
    {handler_address(pattern_c<camva>), 0, 0, "camva", 0, 1, 0, 1},
    BuiltinRecord{},
};
