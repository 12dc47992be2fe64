// Line, infinite-line and bar records. (stand-in bodies until built)
#include "graphics/render/line_records.h"

int render_line_record(const RecordPainter&, const ListRecord&) {
    return 0;
}

int render_infinite_line(const RecordPainter&, const ListRecord&) {
    return 0;
}

int render_bars(const RecordPainter&, const ListRecord&) {
    return 0;
}

int64_t line_record_scratch_need(const ListRecord&) {
    return 0;
}
