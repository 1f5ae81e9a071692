// Build-time tool: turns the system's Public Suffix List into the C++ source that defines
// PublicSuffixList::rules and PublicSuffixList::punycodeRules.
//
//   drovane-psl-compiler <public_suffix_list.dat> <output.cpp>
//
// Every internationalised rule is also converted to its ASCII form (IDNA: libidn2, UTS #46 non-transitional, as
// browsers do). A rule that does not convert fails the build: leaving it out would silently let different sites
// under that suffix count as one site.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/IDNA.h"
#include "Browser/PublicSuffixList.h"

namespace {

bool isASCII(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The rule's ASCII form with its "!" or "*." mark kept, or an empty text (with a message) when it does not convert.
std::string asciiForm(const std::string& rule) {
    std::string mark = rule.starts_with("!") ? "!" : rule.starts_with("*.") ? "*." : "";
    auto ascii = drovane::IDNA::toASCII(std::string_view(rule).substr(mark.size()));
    if (!ascii) {
        std::cerr << "drovane-psl-compiler: cannot convert rule \"" << rule << "\" to its ASCII form\n";
        return "";
    }
    return mark + *ascii;
}

// One C++ string literal per line; every byte outside printable ASCII as a three-digit octal escape.
void writeLiteral(std::ostream& out, const std::vector<std::string>& lines) {
    if (lines.empty()) out << "    \"\"\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        out << "    \"";
        std::string line = lines[i] + (i + 1 < lines.size() ? "\n" : "");
        for (unsigned char c : line) {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
                out << static_cast<char>(c);
            } else {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\%03o", c);
                out << escape;
            }
        }
        out << "\"\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: drovane-psl-compiler <public_suffix_list.dat> <output.cpp>\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "drovane-psl-compiler: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();

    std::vector<std::string> rules, punycodeRules;
    bool failed = false;
    drovane::PublicSuffixList::forEachRule(text.str(), [&](std::string rule) {
        if (!isASCII(rule)) {
            std::string ascii = asciiForm(rule);
            if (ascii.empty())
                failed = true;
            else
                punycodeRules.push_back(ascii);
        }
        rules.push_back(std::move(rule));
    });
    if (failed) return 1;
    if (rules.empty()) {
        std::cerr << "drovane-psl-compiler: " << argv[1] << " holds no rules\n";
        return 1;
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Generated at build time by drovane-psl-compiler from " << argv[1] << ". Do not edit.\n"
        << "#include \"Browser/PublicSuffixList.h\"\n\n"
        << "namespace drovane::PublicSuffixList {\n\n"
        << "namespace {\n"
        << "const char rulesText[] =\n";
    writeLiteral(out, rules);
    out << "    ;\nconst char punycodeRulesText[] =\n";
    writeLiteral(out, punycodeRules);
    out << "    ;\n}  // namespace\n\n"
        << "const std::string_view rules(rulesText, sizeof rulesText - 1);\n"
        << "const std::string_view punycodeRules(punycodeRulesText, sizeof punycodeRulesText - 1);\n\n"
        << "}  // namespace drovane::PublicSuffixList\n";
    out.close();
    if (!out) {
        std::cerr << "drovane-psl-compiler: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
