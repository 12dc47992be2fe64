// The commands of a runner's script, one row each in kCommands: the name,
// the lines the usage shows, what runs it, and whether the flags are
// processed after it ran (the commands that run handlers, as the shell does
// after them). A command parses its own arguments and answers
// kUnknownCommand when they do not fit it.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "runtime/block/app_status.h"
#include "runtime/host/runtime_body.h"

namespace {

using Run = int (*)(AppRuntime& app, RuntimeHost* host, const std::string& rest);

// A row of the command table; usage is null for a command whose line another row's usage already
// covers, and flags_after asks run_command to process flags after a successful run.
struct Command {
    const char* name;
    const char* usage;
    Run run;
    bool flags_after;
};

// run_command answers this too for a name no row has.
constexpr int kUnknown = AppRuntime::kUnknownCommand;

// Without a host the output is dropped.
void print(RuntimeHost* host, const std::string& text) {
    if (host != nullptr) host->print(text.data(), text.size());
}

// Splits on whitespace, so words are never empty and repeated blanks count once.
std::vector<std::string> words_of(const std::string& rest) {
    std::istringstream in(rest);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A title in double quotes at the start of args, taken off them; false,
// args unchanged, when they do not start with one.
bool take_title(std::string* args, std::string* title) {
    // The title ends at the next double quote and may be empty; blanks after it are dropped. "Save
    // as" x gives title Save as and args x; an unclosed quote gives false.
    if (args->empty() || (*args)[0] != '"') return false;
    const size_t end = args->find('"', 1);
    if (end == std::string::npos) return false;
    *title = args->substr(1, end - 1);
    const size_t next = args->find_first_not_of(" \t", end + 1);
    *args = next == std::string::npos ? std::string() : args->substr(next);
    return true;
}

// The text of an import: a file's bytes after '@', else the argument with
// its escapes \n, \t and \\ replaced.
int import_argument(const std::string& arg, std::string* text) {
    // a\nb gives a, a newline and b; two backslashes give one; \q gives q; a backslash at the very
    // end stays as it is.
    if (!arg.empty() && arg[0] == '@') return read_host_file(arg.substr(1), text);
    text->clear();
    for (size_t k = 0; k < arg.size(); ++k) {
        const char c = arg[k];
        if (c != '\\' || k + 1 == arg.size()) {
            *text += c;
            continue;
        }
        const char e = arg[++k];
        *text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    return 0;
}

int eval(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return app.eval(rest);
}

// Commands tested with rest.empty refuse any argument with kUnknown.
int records(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return rest.empty() ? app.records() : kUnknown;
}

int list(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return rest.empty() ? app.list() : kUnknown;
}

// A positive, finite number of drawing units.
bool parse_extent(const std::string& word, double* v) {
    char* end = nullptr;
    *v = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && *v > 0 && *v < 1e7;
}

int size(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    const std::vector<std::string> args = words_of(rest);
    double width, height;
    if (args.size() != 2 || !parse_extent(args[0], &width) || !parse_extent(args[1], &height))
        return kUnknown;
    return app.set_client_size(width, height);
}

// Only "- " and "- copy" are accepted; the transcript is printed even when the status is not 0.
int draw(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    const std::vector<std::string> args = words_of(rest);
    if (args.empty() || args[0] != "-" || args.size() > 2 ||
        (args.size() == 2 && args[1] != "copy"))
        return kUnknown;
    std::string transcript;
    const int st =
        args.size() == 2 ? app.draw_copy_transcript(&transcript) : app.draw_transcript(&transcript);
    print(host, transcript);
    return st;
}

// A trailing character or a non-finite value in either coordinate makes the line unknown.
int pick(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    const std::vector<std::string> args = words_of(rest);
    double x = 0, y = 0;
    char* end = nullptr;
    if (args.size() != 2) return kUnknown;
    x = std::strtod(args[0].c_str(), &end);
    if (*end != 0 || !std::isfinite(x)) return kUnknown;
    y = std::strtod(args[1].c_str(), &end);
    if (*end != 0 || !std::isfinite(y)) return kUnknown;
    std::string text;
    const int st = app.pick(x, y, &text);
    print(host, text);
    return st;
}

// A finite number.
bool parse_number(const std::string& word, double* v) {
    char* end = nullptr;
    *v = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && std::isfinite(*v);
}

// X Y and an optional "shift" from args[from] on.
bool parse_point(const std::vector<std::string>& args, size_t from, bool shift_allowed, double* x,
                 double* y, bool* shift) {
    *shift = args.size() == from + 3 && args[from + 2] == "shift";
    if (args.size() != from + 2 && !(shift_allowed && *shift)) return false;
    return parse_number(args[from], x) && parse_number(args[from + 1], y);
}

// A runner's result: printed unless 0; the runners' silent answers and a
// cancel are no failures. The flags follow.
int mouse_result(AppRuntime& app, RuntimeHost* host, int st) {
    if (st == 0) return app.process_flags();
    print(host, "mouse: " + std::to_string(st) + "\n");
    const bool answer = st == ST_CANCELLED || is_silent_answer(st);
    return answer ? app.process_flags() : st;
}

// The first word chooses the action; only context refuses a shift.
int mouse(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    using Action = AppRuntime::MouseAction;
    static const struct {
        const char* name;
        Action action;
        bool shift;
    } kActions[] = {{"down", Action::down, true},
                    {"move", Action::move, true},
                    {"up", Action::up, true},
                    {"double", Action::double_click, true},
                    {"context", Action::context, false}};
    const std::vector<std::string> args = words_of(rest);
    for (const auto& a : kActions) {
        if (args.empty() || args[0] != a.name) continue;
        double x, y;
        bool shift;
        if (!parse_point(args, 1, a.shift, &x, &y, &shift)) return kUnknown;
        return mouse_result(app, host, app.mouse(a.action, x, y, shift));
    }
    return kUnknown;
}

// Any finite number of notches passes, negative or fractional ones included.
int wheel(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    const std::vector<std::string> args = words_of(rest);
    double x, y, notches;
    if (args.size() != 3 || !parse_number(args[0], &x) || !parse_number(args[1], &y) ||
        !parse_number(args[2], &notches))
        return kUnknown;
    return mouse_result(app, host, app.wheel(x, y, notches));
}

// Always 0: the code is printed, not returned.
int cursor(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    double x, y;
    bool shift;
    if (!parse_point(words_of(rest), 0, true, &x, &y, &shift)) return kUnknown;
    print(host, "cursor " + std::to_string(app.cursor(x, y, shift)) + "\n");
    return 0;
}

// Without an argument one tick; otherwise a whole number from 0 to INT32_MAX.
int timer(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    char* end = nullptr;
    const long ticks = rest.empty() ? 1 : std::strtol(rest.c_str(), &end, 10);
    if (!rest.empty() && (*end != 0 || ticks < 0 || ticks > INT32_MAX)) return kUnknown;
    std::string repainted;
    const int st = app.timer(int(ticks), &repainted);
    print(host, repainted);
    return st;
}

int close(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return rest.empty() ? app.close() : kUnknown;
}

// Text that is not a non-negative whole number answers ST_VK_NO_INSTANCE rather than an unknown
// command.
int instance(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    char* end = nullptr;
    const long n = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != 0 || n < 0 || n > INT32_MAX) return ST_VK_NO_INSTANCE;
    return app.select_instance(int32_t(n));
}

int init(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return words_of(rest).empty() ? app.init() : kUnknown;
}

// Splits at the first '='; exactly one word must stand left of it, and everything right of it,
// blanks included, is the expression: "x = a == b" stores " a == b" into x.
int set(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    const size_t equal = rest.find('=');
    if (equal == std::string::npos) return kUnknown;
    std::istringstream left(rest.substr(0, equal));
    std::string variable, extra;
    left >> variable >> extra;
    if (variable.empty() || !extra.empty()) return kUnknown;
    return app.set_variable(variable, rest.substr(equal + 1));
}

// A count that is not a number is read by atoi as 0 without complaint.
int run(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    const std::vector<std::string> args = words_of(rest);
    if (args.size() != 1 && args.size() != 2) return kUnknown;
    return app.run_handler(args[0], args.size() == 2 ? std::atoi(args[1].c_str()) : 1);
}

int undo(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return words_of(rest).empty() ? app.undo() : kUnknown;
}

int redo(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return words_of(rest).empty() ? app.redo() : kUnknown;
}

int print_variables(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return app.print_variables(words_of(rest));
}

int clock(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    char* end = nullptr;
    const double t = std::strtod(rest.c_str(), &end);
    if (rest.empty() || *end != 0) return kUnknown;
    app.set_clock(t);
    return 0;
}

// A third word makes the line unknown. Without a query the command runs; with one its state is
// printed, as "save checked 1 mixed" when checked reports mixed.
int gui(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    std::istringstream in(rest);
    std::string name, query, extra;
    in >> name >> query >> extra;
    if (name.empty() || !extra.empty()) return kUnknown;
    if (query.empty()) return app.gui_command(name);
    bool on, mixed = false;
    if (query == "enabled")
        on = app.gui_enabled(name);
    else if (query == "checked")
        on = app.gui_checked(name, &mixed);
    else
        return kUnknown;
    print(host, name + " " + query + " " + (on ? "1" : "0") + (mixed ? " mixed" : "") + "\n");
    return 0;
}

int key(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    static const struct {
        const char* name;
        uint16_t code;
    } kNamed[] = {{"up", kKeyUp},       {"down", kKeyDown}, {"left", kKeyLeft},
                  {"right", kKeyRight}, {"backspace", 8},   {"delete", 127},
                  {"tab", 9},           {"enter", 13},      {"escape", 27}};
    // A single character stands for its own byte and a named key replaces it; every name is longer
    // than one character, so the two never collide.
    int code = rest.size() == 1 ? static_cast<unsigned char>(rest[0]) : -1;
    for (const auto& k : kNamed)
        if (rest == k.name) code = k.code;
    // Single bytes from 0x80 to 0xFF are refused.
    if (code < 0 || (code >= 0x80 && code < 0x100)) return kUnknown;
    bool taken = false;
    const int st = app.key(uint16_t(code), &taken);
    // A key the instance did not take is reported, but the status is returned either way.
    if (!taken) print(host, "key " + rest + " not taken\n");
    return st;
}

// N has no upper bound; the first nonzero idle status stops the ticks.
int idle(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    char* end = nullptr;
    const long ticks = rest.empty() ? 1 : std::strtol(rest.c_str(), &end, 10);
    if (!rest.empty() && (*end != 0 || ticks < 0)) return kUnknown;
    for (long k = 0; k < ticks; ++k)
        if (int st = app.idle()) return st;
    return 0;
}

int flags(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return rest.empty() ? app.process_flags() : kUnknown;
}

int language(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return rest.empty() ? kUnknown : app.language(rest);
}

int menus(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    return rest.empty() ? app.menus() : kUnknown;
}

int menu(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    if (rest.empty()) return kUnknown;
    std::string args = rest, title;
    // Without a quoted title the whole rest, inner blanks included, is the title.
    if (!take_title(&args, &title)) title = rest;
    return app.run_menu(app.find_entry(AppRuntime::EntryList::menus, &title));
}

int import(AppRuntime& app, RuntimeHost*, const std::string& rest) {
    if (rest.empty()) return kUnknown;
    std::string args = rest, title, text;
    const bool titled = take_title(&args, &title);
    // The entry is found before any file is read, so an unknown title never opens the file;
    // without a title a null title goes to find_entry.
    const int32_t p = app.find_entry(AppRuntime::EntryList::imports, titled ? &title : nullptr);
    if (p < 0) return ST_VK_UNDEFINED_ELEMENT;
    if (int st = import_argument(args, &text)) return st;
    return app.import_text(p, text);
}

int export_text(AppRuntime& app, RuntimeHost* host, const std::string& rest) {
    std::string args = rest, title, text;
    const bool titled = take_title(&args, &title);
    if (!args.empty()) return kUnknown;
    const int32_t p = app.find_entry(AppRuntime::EntryList::exports, titled ? &title : nullptr);
    if (int st = app.export_text(p, &text)) return st;
    // A newline is added only to a non-empty text that lacks one.
    if (!text.empty() && text.back() != '\n') text += '\n';
    print(host, text);
    return 0;
}

// In the order the usage shows them.
const Command kCommands[] = {
    {"eval", "  eval TEXT   run TEXT in the base workspace\n", eval, true},
    {"records", "  records     print the compiled records of the current instance\n", records,
     false},
    {"list", "  list        print the current instance's display list, one record a line\n", list,
     false},
    {"size", "  size W H    the window's client size in drawing units (640 480)\n", size, true},
    {"draw",
     "  draw - [copy]  print the drawing calls of a repaint of the current figure\n"
     "              (copy: of the Copy command's picture)\n",
     draw, false},
    {"pick",
     "  pick X Y    what a press at (X, Y) would pick, the press left out: none, or\n"
     "              subplot K, each valid handler variable, valid 0xHEX\n",
     pick, false},
    {"mouse",
     "  mouse down|move|up|double X Y [shift]   the mouse in the figure as the view\n"
     "              passes it (a move without a press is a hover); mouse context X Y\n"
     "              the context menu's selection; a result but 0 as \"mouse: CODE\"\n",
     mouse, false},
    {"wheel", "  wheel X Y N the mouse wheel turned N notches away from the user\n", wheel, false},
    {"cursor", "  cursor X Y [shift]  the cursor code the view would show there\n", cursor, false},
    {"instance", "  instance ID make instance ID the current one (the last loaded at first)\n",
     instance, false},
    {"init", "  init        initialise the current instance (its init handlers)\n", init, true},
    {"set", "  set NAME = EXPR  store EXPR's value as the instance's variable NAME\n", set, true},
    {"run", "  run KIND [N]     call the handler of the N-th record of a kind (default 1)\n", run,
     true},
    {"undo", "  undo, redo  one level of the instance's variables back or forward\n", undo, true},
    {"redo", nullptr, redo, true},
    {"print", "  print [NAME...]  the instance's variables (all in store order)\n", print_variables,
     true},
    {"clock", "  clock T     the runtime's clock reads T seconds from now on\n", clock, false},
    {"gui", "  gui NAME [enabled|checked]  run a GUI command, or tell its state\n", gui, false},
    {"key",
     "  key K       a key to the instance: a character, up, down, left, right,\n"
     "              backspace, delete, tab, enter, escape\n",
     key, false},
    {"idle", "  idle [N]    N ticks (1) of the idle runner\n", idle, false},
    {"timer",
     "  timer [N]   N ticks (1) of the window's 20 ms timer: idle, flags, and a\n"
     "              \"repaint ID\" for each figure painted again\n",
     timer, false},
    {"close", "  close       close the current instance as its window's close does\n", close,
     false},
    {"flags", "  flags       process the instances' flags\n", flags, false},
    {"language",
     "  language NAME    select that instance's language (name or code) and run\n"
     "                   its language init\n",
     language, false},
    {"menus", "  menus       print its menus, plot choice, imports and exports with their states\n",
     menus, false},
    {"menu", "  menu TITLE  run its menu entry TITLE (in quotes when it has blanks)\n", menu, true},
    {"import", "  import [\"TITLE\"] TEXT|@FILE   import TEXT (\\n, \\t) or a file's bytes\n",
     import, true},
    {"export", "  export [\"TITLE\"]  print the text an export entry produces\n", export_text,
     false},
};

} // namespace

// The name runs to the first blank or tab and the rest starts at the next non-blank: "set  x = 1"
// gives "set" and "x = 1"; a bare name gives an empty rest, since searching from npos answers
// npos.
int AppRuntime::run_command(const std::string& line) {
    const size_t end = line.find_first_of(" \t");
    const std::string name = line.substr(0, end);
    const size_t from = line.find_first_not_of(" \t", end);
    const std::string rest = from == std::string::npos ? std::string() : line.substr(from);
    clear_failure_note();
    for (const Command& c : kCommands) {
        if (name != c.name) continue;
        const int st = c.run(*this, body_->host, rest);
        // Flags are processed only after a successful run of a row that asks for it, and their
        // status then replaces the command's 0.
        if (st != 0 || !c.flags_after) return st;
        return process_flags();
    }
    return kUnknownCommand;
}

// Rows with a null usage add nothing.
std::string AppRuntime::command_usage() {
    std::string usage;
    for (const Command& c : kCommands)
        if (c.usage != nullptr) usage += c.usage;
    return usage;
}
