// The 3-D scene settings. The camera builtins run the camera computation
// around every change, since a manipulation moves the camera in the frame
// the computation before it derived. The record writers' room tests keep a
// margin of a double (and lightangle's at least 15 doubles), as the other
// settings' records do.
#include "graphics/commands/settings/scene_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/commands/settings/style_args.h"
#include "graphics/model/camera.h"
#include "graphics/model/scales.h"

namespace {

constexpr int64_t kLightMinRoom = 15;
constexpr int64_t kMaterialRoom = 15;
// The coefficients a material record holds, and those not given.
constexpr int32_t kMaterialPayload = dl::Material::fixed;
constexpr double kMaterialDefaults[kMaterialPayload] = {0, 0.8, 1, 3, 1};

// Room for the records of `need` doubles after the start record an empty
// list takes first (the limits reset after it); nothing is written when
// they do not fit.
int begin_records(SubplotRecord* s, const ListView& list, int64_t need) {
    bool fresh = false;
    if (int st = list_begin_write(list, need, &fresh)) return st;
    if (fresh) scale_reset_limits(s, false);
    return 0;
}

// The header [opcode, id, index, n] at the write index, which moves past
// the record; the payload follows.
double* append_record(const ListView& list, int32_t opcode, double id, double index, int64_t n) {
    double* r = list.data + *list.write_index;
    r[0] = opcode;
    r[1] = id;
    r[2] = index;
    r[3] = double(n);
    *list.write_index += int32_t(kRecordHeader + n);
    return r + kRecordHeader;
}

// Removes the inputs of a call that gives nothing back; a displayed
// statement takes the no-value result in their place.
int leave_nothing(EngineContext* ctx, int nargin, int nargout) {
    if (nargout < 0) {
        if (int st = push_null(ctx)) return st;
        return stack_drop_below(ctx, 1, nargin);
    }
    return stack_drop_below(ctx, 0, nargin);
}

// A getter-setter answers when asked, or in a displayed statement without
// input.
bool answers(int nargin, int nargout) {
    return nargout > 0 || (nargout < 0 && nargin == 0);
}

// --- Lights ----------------------------------------------------------------

// The colour matrix of lightangle: rows (0 for white lights) and values.
struct Colours {
    const double* v = nullptr;
    int32_t rows = 0;
};
int read_colours(EngineContext* ctx, Colours* out) {
    int32_t m = 0, n = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (int st = arg_get_matrix(ctx, 0, &m, &n, &re, &im)) return as_overload(st);
    if (im != nullptr) return ST_WRONG_ARG_TYPE;
    if (int64_t(m) * n == 0) return 0;
    if (n != 3) return ST_BAD_SIZE;
    for (int64_t k = 0; k < int64_t(m) * n; ++k)
        if (!(re[k] >= 0 && re[k] <= 1)) return ST_OUT_OF_RANGE;
    out->v = re;
    out->rows = m;
    return 0;
}

// Colour k (0 red, 1 green, 2 blue) of light j.
double light_colour(const Colours& c, int64_t j, int k) {
    if (c.rows == 0) return 1;
    const int64_t row = c.rows == 1 ? 0 : j;
    return c.v[3 * row + k];
}

// --- Sensors ---------------------------------------------------------------

struct Sensor {
    double kind = 0;
    RealValues values;
};

// The kind text at a position and the values after it: 109 for a kind
// that is not 'p' or 's', 21 for the wrong number of values.
int read_sensor(EngineContext* ctx, int kind_at, Sensor* out) {
    uint16_t* u = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, kind_at, &u, &n)) return as_overload(st);
    if (n < 1 || (u[0] != dl::Sensor3::plane && u[0] != dl::Sensor3::sphere))
        return ST_UNKNOWN_OPTION;
    out->kind = u[0];
    if (int st = get_real_values(ctx, kind_at - 1, &out->values)) return as_overload(st);
    const int64_t values =
        u[0] == dl::Sensor3::plane ? dl::Sensor3::plane_values : dl::Sensor3::sphere_values;
    if (out->values.count != values) return ST_BAD_SIZE;
    return 0;
}

int64_t sensor_doubles(const Sensor& s) {
    return kRecordHeader + dl::Sensor3::fixed + s.values.count;
}

void write_sensor(const ListView& list, const Sensor& s, double id, int32_t drag) {
    double* p = append_record(list, kOpSensor3, id, 0, dl::Sensor3::fixed + s.values.count);
    p[dl::Sensor3::kind] = s.kind;
    p[dl::Sensor3::drag] = drag;
    std::copy(s.values.v, s.values.v + s.values.count, p + dl::Sensor3::fixed);
}

// --- Camera ----------------------------------------------------------------

// Reads a real array of exactly 3 values at the position.
int read_vector3(EngineContext* ctx, int position, double* v) {
    RealValues in;
    if (int st = get_real_values(ctx, position, &in)) return as_overload(st);
    if (in.count != 3) return ST_BAD_SIZE;
    std::copy(in.v, in.v + 3, v);
    return 0;
}

int push_row3(EngineContext* ctx, const double* v) {
    double* re = nullptr;
    if (int st = push_matrix(ctx, 1, 3, &re, nullptr)) return st;
    std::copy(v, v + 3, re);
    return 0;
}

double* field_of(SubplotRecord* s, CameraField f) {
    switch (f) {
    case CameraField::target:
        return s->camera_target;
    case CameraField::up:
        return s->camera_up;
    default:
        return s->camera_position;
    }
}

uint32_t auto_bit_of(CameraField f) {
    switch (f) {
    case CameraField::target:
        return kCameraTargetAuto;
    case CameraField::up:
        return kCameraUpAuto;
    default:
        return kCameraPositionAuto;
    }
}

// Sets the field from the text "auto" or "manual" or from a 3-vector.
int set_camera_field(EngineContext* ctx, SubplotRecord* s, CameraField f) {
    const uint32_t bit = auto_bit_of(f);
    if (value_is_char(ctx, 0)) {
        uint16_t* u = nullptr;
        int32_t n = 0;
        if (int st = arg_get_string16(ctx, 0, &u, &n)) return st;
        if (units_are(u, n, "auto")) {
            s->camera_flags |= bit;
            compute_subplot_scale(s);
        } else if (units_are(u, n, "manual")) {
            // The automatic value computed now is the one kept.
            compute_subplot_scale(s);
            s->camera_flags &= ~bit;
        } else {
            return ST_UNKNOWN_OPTION;
        }
    } else {
        double v[3];
        if (int st = read_vector3(ctx, 0, v)) return st;
        std::copy(v, v + 3, field_of(s, f));
        s->camera_flags &= ~bit;
    }
    compute_subplot_scale(s);
    return 0;
}

} // namespace

int lightangle_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list) {
    if (int st = args_check(ctx, nargin, "[RRR")) return st;
    Colours colours;
    if (nargin == 3)
        if (int st = read_colours(ctx, &colours)) return st;
    RealValues az, el;
    if (int st = get_real_values(ctx, input_at(nargin, 0), &az)) return as_overload(st);
    if (int st = get_real_values(ctx, input_at(nargin, 1), &el)) return as_overload(st);
    const int64_t lights = az.count;
    if (el.count != lights) return ST_INCOMPATIBLE_SIZE;
    if (colours.rows >= 2 && colours.rows != lights) return ST_INCOMPATIBLE_SIZE;
    constexpr int32_t per_light = dl::rest_per<kOpLight>;
    const int64_t n = dl::Light::fixed + per_light * lights;
    if (int st = begin_records(s, list, std::max(kLightMinRoom, kRecordHeader + n) + 1)) return st;
    double* p = append_record(list, kOpLight, -1, -1, n) + dl::Light::fixed;
    for (int64_t j = 0; j < lights; ++j, p += per_light) {
        const double a = az.v[j], e = el.v[j];
        double* direction = p + dl::Light::direction;
        direction[0] = std::cos(e) * std::cos(a);
        direction[1] = std::sin(a) * std::cos(e);
        direction[2] = std::sin(e);
        for (int k = 0; k < 3; ++k)
            p[dl::Light::colour + k] = light_colour(colours, j, k);
    }
    return stack_drop_below(ctx, 0, nargin);
}

int material_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list) {
    if (int st = args_check(ctx, nargin, "R")) return st;
    RealValues m;
    if (int st = get_real_values(ctx, 0, &m)) return as_overload(st);
    if (m.count < 1 || m.count > kMaterialPayload) return ST_BAD_SIZE;
    if (int st = begin_records(s, list, kMaterialRoom + 1)) return st;
    double* p = append_record(list, kOpMaterial, -1, -1, kMaterialPayload);
    std::copy(kMaterialDefaults, kMaterialDefaults + kMaterialPayload, p);
    std::copy(m.v, m.v + m.count, p);
    return stack_drop_below(ctx, 0, nargin);
}

int sensor3_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list) {
    const bool pair = nargin > 3;
    if (int st = args_check(ctx, nargin, pair ? "SaSai" : "Sai")) return st;
    double id = 0;
    if (int st = arg_get_real_scalar(ctx, 0, &id)) return as_overload(st);
    Sensor first, second;
    if (int st = read_sensor(ctx, input_at(nargin, 0), &first)) return st;
    if (pair)
        if (int st = read_sensor(ctx, input_at(nargin, 2), &second)) return st;
    // Both records are tested together: the second must not run past the
    // capacity once the first is written.
    int64_t need = sensor_doubles(first) + 1;
    if (pair) need += sensor_doubles(second);
    if (int st = begin_records(s, list, need)) return st;
    if (pair) {
        write_sensor(list, first, id, dl::Sensor3::shift_up);
        write_sensor(list, second, id, dl::Sensor3::shift_down);
    } else {
        write_sensor(list, first, id, dl::Sensor3::shift_up | dl::Sensor3::shift_down);
    }
    return stack_drop_below(ctx, 0, nargin);
}

int camera_field_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s,
                        CameraField field) {
    if (int st = stack_check_room(ctx, 1, 8)) return st;
    if (nargin > 0)
        if (int st = set_camera_field(ctx, s, field)) return st;
    if (!answers(nargin, nargout)) return leave_nothing(ctx, nargin, nargout);
    if (int st = push_row3(ctx, field_of(s, field))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int camdolly_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    double v[3];
    if (int st = read_vector3(ctx, 0, v)) return st;
    cam_dolly(s, v, false);
    return stack_drop_below(ctx, 0, nargin);
}

int campan_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "rr")) return st;
    double a = 0, b = 0;
    if (int st = arg_get_real_scalar(ctx, 1, &a)) return as_overload(st);
    if (int st = arg_get_real_scalar(ctx, 0, &b)) return as_overload(st);
    cam_pan(s, a, b);
    return stack_drop_below(ctx, 0, nargin);
}

int camorbit_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "r[r")) return st;
    double a = 0, b = 0;
    if (int st = arg_get_real_scalar(ctx, input_at(nargin, 0), &a)) return as_overload(st);
    if (nargin == 2)
        if (int st = arg_get_real_scalar(ctx, 0, &b)) return as_overload(st);
    cam_orbit(s, a, b);
    return stack_drop_below(ctx, 0, nargin);
}

int camroll_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "r")) return st;
    double a = 0;
    if (int st = arg_get_real_scalar(ctx, 0, &a)) return as_overload(st);
    cam_roll(s, a);
    return stack_drop_below(ctx, 0, nargin);
}

int camzoom_worker(EngineContext* ctx, int nargin, SubplotRecord* s) {
    if (int st = args_check(ctx, nargin, "r")) return st;
    double f = 0;
    if (int st = arg_get_real_scalar(ctx, 0, &f)) return as_overload(st);
    // Zero, negative or infinite factors would collapse or mirror the view.
    if (!(f > 0 && std::isfinite(f))) return ST_OUT_OF_RANGE;
    compute_subplot_scale(s);
    s->camera_flags &= ~kCameraViewScaleAuto;
    s->view_scale *= f;
    compute_subplot_scale(s);
    return stack_drop_below(ctx, 0, nargin);
}

int camproj_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s) {
    if (int st = stack_check_room(ctx, 1, 8)) return st;
    if (nargin > 0) {
        if (!value_is_char(ctx, 0)) return ST_WRONG_ARG_TYPE;
        uint16_t* u = nullptr;
        int32_t n = 0;
        if (int st = arg_get_string16(ctx, 0, &u, &n)) return st;
        uint8_t orthographic = 0;
        if (units_are(u, n, "o") || units_are(u, n, "orthographic"))
            orthographic = 1;
        else if (!units_are(u, n, "p") && !units_are(u, n, "perspective"))
            return ST_UNKNOWN_OPTION;
        if (orthographic != s->orthographic) {
            compute_subplot_scale(s);
            s->orthographic = orthographic;
            compute_subplot_scale(s);
        }
    }
    if (!answers(nargin, nargout)) return leave_nothing(ctx, nargin, nargout);
    const char* name = s->orthographic ? "orthographic" : "perspective";
    if (int st = push_string_utf8(ctx, int32_t(std::strlen(name)), name)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int camva_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s) {
    if (int st = stack_check_room(ctx, 1, 8)) return st;
    if (nargin > 0) {
        double degrees = 0;
        if (int st = arg_get_real_scalar(ctx, 0, &degrees)) return as_overload(st);
        // 180 degrees and more would shrink the view to nothing or mirror it.
        if (!(degrees < 180) || !std::isfinite(degrees)) return ST_OUT_OF_RANGE;
        cam_set_view_angle(s, degrees);
    }
    if (!answers(nargin, nargout)) return leave_nothing(ctx, nargin, nargout);
    if (int st = push_real(ctx, cam_view_angle(s))) return st;
    return stack_drop_below(ctx, 1, nargin);
}
