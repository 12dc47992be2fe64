// The figure view. The drag state follows the runtime's answers: a press it
// accepts (0) starts a drag, moves with the left button continue it while
// they answer 0 (kMouseTooEarly, a move too early, changes nothing), and the
// release, any other answer, a double click or a move without the button
// end it. The middle button is the left one with Shift; its release is not
// passed on, so such a drag ends at the next move without a button.
#include "shell/view.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QWheelEvent>
#include <cmath>

#include "graphics/qt/figure_pictures.h"
#include "graphics/qt/qt_drawing.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"

namespace {

constexpr double kMouseInterval = 1.0 / 60;
constexpr int kFontNameLength = 31;
// The option bits that together leave a figure without a context menu.
constexpr int32_t kNoMenuOptions = 0x11;

void open_settings(QSettings* settings) {
    settings->beginGroup(QStringLiteral("1.0"));
}

bool shift_of(const QInputEvent* event) {
    return (event->modifiers() & Qt::ShiftModifier) != 0;
}

int paint_port(const DrawingOps* ops, void* context, void* data) {
    return static_cast<RuntimePort*>(data)->paint(ops, context);
}

} // namespace

QFont stored_figure_font(const QString& name, int height) {
    QString face = name.left(kFontNameLength);
    if (face.isEmpty()) face = QStringLiteral("Arial");
    // The faces the drawing table knows stand for its DejaVu ones, so the
    // default pictures do not depend on the machine's fonts.
    QFont font(QFontInfo(QFont(face)).family() == face
                   ? face
                   : font_family_for(face.toUtf8().constData()));
    font.setPointSizeF(height != 0 ? std::abs(height) : kFigureFontPoints);
    return font;
}

// The screen table and a measuring context installed before a paint or a
// runner call, and left there: a redraw between paints (a runner's, the
// idle handler's, a key's) lays the figure out with the metrics the paint
// uses, so a press or a drag maps through the geometry on screen. A new
// application starts with the runtime's own table until the next of them.
class VKView::Measuring {
public:
    explicit Measuring(VKView& view) {
        view.port_.set_measure_context(&qt_drawing_ops(), view.measure_);
    }
};

VKView::VKView(RuntimePort& port, QWidget* parent) : QWidget(parent), port_(port) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    auto profile = open_profile();
    QSettings& settings = *profile;
    open_settings(&settings);
    const QFont font =
        stored_figure_font(settings.value(QStringLiteral("FigFontName")).toString(),
                           settings.value(QStringLiteral("FigFontSize"), -11).toInt());
    setFont(font);
    set_figure_font(font);
    measure_ = make_measure_context();
    idle_timer_.setInterval(kIdleInterval);
    connect(&idle_timer_, &QTimer::timeout, this, &VKView::idle_tick);
}

VKView::~VKView() {
    if (port_.has_block()) port_.set_measure_context(nullptr, nullptr);
    free_measure_context(measure_);
}

void VKView::start_idle_timer() {
    idle_timer_.start();
}

void VKView::limit_mouse_rate(bool limit) {
    if (port_.has_block()) port_.set_mouse_interval(limit ? kMouseInterval : 0.0);
}

void VKView::wake() {
    if (!idle_timer_.isActive() && port_.has_block() && port_.idle_pending()) idle_timer_.start();
}

// The idle runner decides itself whether idle work is due.
void VKView::idle_tick() {
    if (port_.busy()) return;
    if (port_.has_block()) port_.idle();
    refresh();
    if (!port_.has_block() || !port_.idle_pending()) idle_timer_.stop();
}

void VKView::refresh() {
    if (update_changed_instances) {
        update_changed_instances();
        return;
    }
    if (port_.has_block() && port_.display_changed()) update();
}

void VKView::finish_input() {
    if (input_done) input_done();
}

void VKView::render() {
    const QSize size = this->size();
    if (size.width() != cached_width_ || size.height() != cached_height_) {
        cached_width_ = size.width();
        cached_height_ = size.height();
        port_.set_client_size(cached_width_, cached_height_);
    }
    const double scale = devicePixelRatioF();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    Measuring measuring(*this);
    paint_figure(&image, scale, paint_port, &port_);
    image.setDevicePixelRatio(scale);
    image_ = image;
}

void VKView::paintEvent(QPaintEvent*) {
    // Busy, the last image stands: painting must not run draw handlers.
    if (!port_.busy() && port_.has_block()) render();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!image_.isNull()) painter.drawImage(0, 0, image_);
}

void VKView::press(QPointF point, bool shift) {
    int st = kViewNotRunning;
    if (port_.has_block()) {
        Measuring measuring(*this);
        st = port_.mouse(AppRuntime::MouseAction::down, point.x(), point.y(), shift);
    }
    drag_active_ = st == 0;
    if (st != 0)
        repaint();
    else
        refresh();
    finish_input();
}

void VKView::mousePressEvent(QMouseEvent* event) {
    if (port_.busy()) return;
    if (event->button() == Qt::LeftButton)
        press(event->position(), shift_of(event));
    else if (event->button() == Qt::MiddleButton)
        press(event->position(), true);
    else
        QWidget::mousePressEvent(event);
}

void VKView::mouseMoveEvent(QMouseEvent* event) {
    if (port_.busy()) return;
    const QPointF p = event->position();
    bool shift = shift_of(event);
    bool left = (event->buttons() & Qt::LeftButton) != 0;
    if (event->buttons() & Qt::MiddleButton) left = shift = true;
    update_cursor(p, shift);
    if (!port_.has_block()) {
        drag_active_ = false;
        refresh();
        return;
    }
    Measuring measuring(*this);
    if (left && drag_active_) {
        const int st = port_.mouse(AppRuntime::MouseAction::move, p.x(), p.y(), shift);
        if (st == kMouseTooEarly) return;
        drag_active_ = st == 0;
        if (drag_active_ && redraw_status) redraw_status();
        if (st != 0) {
            repaint();
            finish_input();
        } else {
            // The frame the drag made, now rather than at the next tick.
            refresh();
        }
        return;
    }
    port_.mouse(AppRuntime::MouseAction::hover, p.x(), p.y(), shift);
    refresh();
    drag_active_ = false;
}

void VKView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !drag_active_ || port_.busy()) return;
    int st = kViewNotRunning;
    if (port_.has_block()) {
        Measuring measuring(*this);
        const QPointF p = event->position();
        st = port_.mouse(AppRuntime::MouseAction::up, p.x(), p.y(), shift_of(event));
    }
    drag_active_ = false;
    if (st != 0)
        repaint();
    else
        refresh();
    if (set_modified) set_modified();
    finish_input();
}

// Not a second press: the runtime has its own double-click runner.
void VKView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || port_.busy()) return;
    int st = kViewNotRunning;
    if (port_.has_block()) {
        Measuring measuring(*this);
        const QPointF p = event->position();
        st = port_.mouse(AppRuntime::MouseAction::double_click, p.x(), p.y(), shift_of(event));
    }
    drag_active_ = false;
    if (st != 0)
        repaint();
    else
        refresh();
    if (set_modified) set_modified();
    finish_input();
}

void VKView::wheelEvent(QWheelEvent* event) {
    if (port_.busy()) {
        event->ignore();
        return;
    }
    if (port_.has_block()) {
        Measuring measuring(*this);
        const QPointF p = event->position();
        // 120 a notch; away from the user is positive.
        const double notches = event->angleDelta().y() / 120.0;
        if (port_.wheel(p.x(), p.y(), notches, shift_of(event)) != 0) {
            event->ignore();
            finish_input();
            return;
        }
    }
    refresh();
    event->accept();
    finish_input();
}

void VKView::contextMenuEvent(QContextMenuEvent* event) {
    if (port_.busy() || !port_.has_block()) return;
    // Neither figure options nor plots: no menu, and nothing is selected.
    const int32_t options = port_.ui_options();
    if (options < 0 || (options & kNoMenuOptions) == kNoMenuOptions) return;
    {
        Measuring measuring(*this);
        port_.mouse(AppRuntime::MouseAction::context, event->pos().x(), event->pos().y(), false);
    }
    finish_input();
    QMenu* menu = context_menu ? context_menu() : nullptr;
    if (menu != nullptr) menu->exec(event->globalPos());
}

bool VKView::key_taken(uint16_t code) {
    bool taken = false;
    return port_.key(code, &taken) == 0 && taken;
}

void VKView::keyPressEvent(QKeyEvent* event) {
    if (port_.busy() || !port_.has_block()) {
        event->ignore();
        return;
    }
    uint16_t code = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        code = kKeyUp;
        break;
    case Qt::Key_Down:
        code = kKeyDown;
        break;
    case Qt::Key_Left:
        code = kKeyLeft;
        break;
    case Qt::Key_Right:
        code = kKeyRight;
        break;
    case Qt::Key_Backspace:
        code = kKeyBackspace;
        break;
    case Qt::Key_Tab:
        code = kKeyTab;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        code = kKeyReturn;
        break;
    case Qt::Key_Escape:
        code = kKeyEscape;
        break;
    default:
        break;
    }
    bool taken = true;
    if (code >= kKeyUp && code <= kKeyRight) {
        key_taken(code);
    } else if (code != 0) {
        taken = key_taken(code);
    } else {
        // Each UTF-16 unit of the text, as characters arrive one by one.
        const QString text = event->text();
        for (const QChar unit : text)
            taken = key_taken(unit.unicode()) && taken;
        taken = taken && !text.isEmpty();
    }
    if (taken) {
        refresh();
        event->accept();
    } else {
        event->ignore();
    }
    update_cursor_here(shift_of(event));
    finish_input();
}

void VKView::keyReleaseEvent(QKeyEvent* event) {
    QWidget::keyReleaseEvent(event);
    if (!port_.busy()) update_cursor_here(shift_of(event));
}

void VKView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!port_.busy()) update_cursor(event->position(), shift_of(event));
}

void VKView::update_cursor(QPointF point, bool shift) {
    if (!port_.has_block() || !rect().contains(point.toPoint())) return;
    QCursor cursor;
    Measuring measuring(*this);
    if (cursor_for_kind(port_.cursor(point.x(), point.y(), shift), &cursor)) setCursor(cursor);
}

void VKView::update_cursor_here(bool shift) {
    update_cursor(mapFromGlobal(QCursor::pos()), shift);
}

void VKView::select_all() {
    if (port_.busy() || !port_.has_block()) return;
    {
        Measuring measuring(*this);
        port_.gui_command("edit/select-all");
    }
    refresh();
}

bool VKView::can_select_all() const {
    return port_.has_block() && !port_.busy() && port_.can_select_all();
}

void VKView::undo() {
    if (port_.busy() || !port_.has_block()) return;
    port_.undo();
    refresh();
}

void VKView::redo() {
    if (port_.busy() || !port_.has_block()) return;
    port_.redo();
    refresh();
}

bool VKView::can_undo() const {
    return port_.has_block() && !port_.busy() && port_.can_undo();
}

bool VKView::can_redo() const {
    return port_.has_block() && !port_.busy() && port_.can_redo();
}

QFont with_style_name(const QFont& font) {
    // The dialog matches a style by its name and takes the family's first
    // style (an oblique one, for DejaVu Sans) when none is named: the style
    // of the font's weight and slant, a plain name first.
    static const QStringList plain = {"Regular", "Book", "Normal", "Roman", "Medium"};
    const QString family = QFontInfo(font).family();
    QString found;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != font.italic() ||
            QFontDatabase::weight(family, style) != font.weight())
            continue;
        if (found.isEmpty() || plain.contains(style)) found = style;
        if (plain.contains(style)) break;
    }
    QFont styled = font;
    styled.setFamily(family);
    if (!found.isEmpty()) styled.setStyleName(found);
    return styled;
}

void VKView::choose_figure_font() {
    bool ok = false;
    const QFont font =
        QFontDialog::getFont(&ok, with_style_name(this->font()), this, tr("Figure Font"));
    if (ok) apply_figure_font(font);
}

void VKView::apply_figure_font(const QFont& chosen) {
    QFont font = chosen;
    font.setFamily(font.family().left(kFontNameLength));
    setFont(font);
    set_figure_font(font);
    free_measure_context(measure_);
    measure_ = make_measure_context();
    auto profile = open_profile();
    QSettings& settings = *profile;
    open_settings(&settings);
    settings.setValue(QStringLiteral("FigFontName"), font.family());
    settings.setValue(QStringLiteral("FigFontSize"), -int(std::lround(font.pointSizeF())));
    // Margins are measured in the figure's fonts.
    if (port_.has_block() && !port_.busy()) port_.mark_subplots_pending();
    update();
}
