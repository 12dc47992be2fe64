// Writes starting texts for the MathML layout's fuzz target into the folder
// given: what the TeX converter writes for a set of formulas, and a few
// hand-written texts with the attributes the converter never writes, each
// behind a few control bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_file.h"
#include "tests/formats/tex/tex_harness.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mathml_layout_seed FOLDER\n");
        return 2;
    }
    const char* const formulas[] = {
        "x^2+y_1^2",
        "\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}",
        "\\sum_{i=1}^n i^2",
        "\\int_a^b f(x)dx",
        "\\oint\\iint\\prod_k\\bigcup_j",
        "\\root 3\\of{x+1}",
        "\\pmatrix{a&b\\cr c&d}",
        "\\begin{array}{lcr}1&2&3\\cr 4&5&6\\end{array}",
        "\\left(\\frac ab\\right]",
        "\\overbrace{a+b}\\underbrace{c}\\hat x\\tilde y\\vec v\\ddot z",
        "f'(x)''",
        "\\color{red}{x}\\hbox{text}\\bf y",
        "\\left\\lfloor x\\right\\rceil\\left|y\\right\\|",
    };
    const char* const texts[] = {
        "<mrow mathcolor=\"#f0a\"><mpadded width=\"+2em\" height=\"1ex\" lspace=\"3px\">"
        "<mi mathvariant=\"bold\">x</mi></mpadded><mspace width=\"1cm\" depth=\"2mm\"/></mrow>",
        "<mfenced open=\"{\" close=\"&rang;\"><mphantom><mi>x</mi></mphantom><merror><ms>a"
        "</ms></merror></mfenced>",
        "<mtable columnalign=\"left right center left\"><mtr><mtd><mo stretchy=\"true\">/</mo>"
        "</mtd></mtr></mtable>",
        "<munderover><mo>&Integral;</mo><mi>a</mi><mi>b</mi></munderover>",
        "plain text",
    };
    std::vector<std::string> bodies;
    for (const char* f : formulas) {
        const TexRun r = tex_run(f);
        if (r.status == 0) bodies.push_back(r.mathml);
    }
    for (const char* t : texts)
        bodies.push_back(t);
    const uint8_t controls[] = {0x0B, 0x1B, 0x4B, 0x8B, 0x03};
    int count = 0;
    for (const std::string& body : bodies) {
        for (uint8_t c : controls) {
            const std::string path = std::string(argv[1]) + "/seed" + std::to_string(count++);
            if (!write_seed_file(path, std::string(1, char(c)) + body)) return 1;
        }
    }
    return 0;
}
