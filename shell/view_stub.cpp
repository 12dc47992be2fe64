// Stand-in until the view is built.
#include "shell/runtime_port.h"
#include "shell/view.h"

VKView::VKView(RuntimePort& port, QWidget* parent) : QWidget(parent), port_(port) {}
VKView::~VKView() = default;
void VKView::start_idle_timer() {}
