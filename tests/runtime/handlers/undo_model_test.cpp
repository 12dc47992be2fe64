// Undo and redo against a model: random scripts of set, run, undo and redo
// over a VK file with a make variable, run by ozm-app, compared line by
// line with sixteen levels of history kept in plain memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Three menu entries run as menu 1, 2 and 3: IncA adds one to a, BumpB maps b to (2b + 1) mod 97,
// and Sum copies the make variable s into r. The model expects s to print as undefined after a or
// b changes, and to be defined again only once Sum reads it.
const char* kFile = "variable a, b, s, r\n"
                    "init a = 0\n"
                    "init b = 0\n"
                    "make s = a + b\n"
                    "menu \"IncA\" a = a + 1\n"
                    "menu \"BumpB\" b = mod(2 * b + 1, 97)\n"
                    "menu \"Sum\" r = s\n";

// One level of history. s and r are optional so that a level can print them as undefined until Sum
// gives them values.
struct State {
    int a = 0, b = 0;
    std::optional<int> s, r;
};

// levels is the kept history and current is the level shown. Undo and redo only move current,
// while step drops every level above it.
struct Model {
    std::vector<State> levels{State{}};
    size_t current = 0;

    // Opens a new level as a copy of the current one and returns it for the action to change.
    // Levels above current are dropped first, and a full history of 16 loses its oldest level. For
    // example, with 16 levels and current 15, the erase leaves 15, the push makes 16 again and
    // current stays 15, so at most 15 undos can follow.
    State& step() {
        levels.resize(current + 1);
        if (levels.size() == 16) levels.erase(levels.begin());
        levels.push_back(levels.back());
        current = levels.size() - 1;
        return levels.back();
    }

    std::string print() const {
        const State& v = levels[current];
        const auto line = [](const char* name, std::optional<int> x) {
            return x ? std::string(name) + " = " + std::to_string(*x) + ";\n"
                     : std::string(name) + " undefined\n";
        };
        return line("a", v.a) + line("b", v.b) + line("s", v.s) + line("r", v.r);
    }
};

// Runs ozm-app on the two temporary files. 2>&1 merges error messages into the output so they show
// up in the comparison, and a failed popen yields an empty string.
std::string run_app(const std::string& dir) {
    const std::string command =
        std::string(OZM_APP_PATH) + " " + dir + "/undo.vk -s " + dir + "/undo.script 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

TEST(UndoModel, RandomScriptsMatchSixteenLevels) {
    const std::string dir = testing::TempDir();
    std::ofstream(dir + "/undo.vk") << kFile;
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        Model model;
        std::string script = "print\n";
        std::string expected = model.print();
        for (int k = 0; k < 150; ++k) {
            // Values 0 to 6: 0 and 1 set a or b, 2 to 4 run the three menus, 5 undoes and 6
            // redoes.
            const int what = int(random() % 7);
            const int value = int(random() % 10);
            switch (what) {
            case 0:
            case 1: {
                const bool a = what == 0;
                script += std::string("set ") + (a ? "a" : "b") + " = " + std::to_string(value);
                State& v = model.step();
                (a ? v.a : v.b) = value;
                // Changing a or b leaves s undefined in the model until Sum runs.
                v.s.reset();
                break;
            }
            case 2: {
                script += "run menu 1";
                State& v = model.step();
                v.a += 1;
                v.s.reset();
                break;
            }
            case 3: {
                script += "run menu 2";
                State& v = model.step();
                v.b = (2 * v.b + 1) % 97;
                v.s.reset();
                break;
            }
            case 4: {
                script += "run menu 3";
                State& v = model.step();
                // Sum reads s from the current level; for example, a = 2 and b = 3 give s = 5 and
                // r = 5.
                v.s = v.a + v.b;
                v.r = v.s;
                break;
            }
            case 5:
                script += "undo";
                // Undo at the oldest level and redo at the newest change nothing, so the next
                // print repeats the last one.
                if (model.current > 0) model.current -= 1;
                break;
            default:
                script += "redo";
                if (model.current + 1 < model.levels.size()) model.current += 1;
                break;
            }
            script += "\nprint\n";
            expected += model.print();
        }
        std::ofstream(dir + "/undo.script") << script;
        const std::string out = run_app(dir);
        // The first line that differs, with the script that led to it.
        size_t at = 0;
        // The first differing byte positions the excerpt in the failure message: up to 80 bytes
        // before it and 200 bytes in all.
        while (at < out.size() && at < expected.size() && out[at] == expected[at])
            ++at;
        EXPECT_EQ(out, expected) << "seed " << seed << ", first difference at byte " << at << ":\n"
                                 << out.substr(at > 80 ? at - 80 : 0, 200);
    }
}

} // namespace
