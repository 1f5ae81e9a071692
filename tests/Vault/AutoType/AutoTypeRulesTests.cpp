// Which focused elements auto-type counts as text fields, and how it sets and checks a value, over a stand-in element
// (the real accessibility interface is in AutoTypeAccessibilityTests).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AutoType/AutoType.h"

namespace drovane {
namespace {

using Role = AccessibleElement::Role;
using Traits = AccessibleElement::Traits;

// The table holds that the entry, password, text and terminal roles count whatever their three
// flags are. A combo box counts only with its flags set. A document or group counts only with all
// three flags set, and any other role counts only with the first two set.
TEST(AutoTypeRulesTest, TextElementsAreTheTextRolesAndEditableTextElsewhere) {
    struct Case {
        const char* name;
        Traits traits;
        bool text;
    };
    const Case cases[] = {
        {"entry, even read-only", {Role::entry, false, false, false}, true},
        {"password field", {Role::passwordText, false, true, true}, true},
        {"multi-line text", {Role::text, true, true, true}, true},
        {"terminal, not editable", {Role::terminal, false, true, false}, true},
        {"editable combo box", {Role::comboBox, true, true, true}, true},
        {"choice-only combo box", {Role::comboBox, false, false, false}, false},
        {"push button", {Role::other, false, false, false}, false},
        {"text that cannot be replaced", {Role::other, false, true, true}, false},
        {"web area without a caret", {Role::document, true, true, false}, false},
        {"editable web region with a caret", {Role::document, true, true, true}, true},
        {"editable group with a caret", {Role::group, true, true, true}, true},
        {"label with a caret but not editable", {Role::staticText, false, true, true}, false},
        {"editable element offering text", {Role::other, true, true, false}, true},
        {"editable element without text", {Role::other, true, false, false}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoType::isTextElement(c.traits), c.text) << c.name;
}

// An element that keeps its text, reads back what `readBack` makes of a text it was given, and records what it was
// given.
class StandInElement : public AccessibleElement {
  public:
    // Hands back whatever a case put in traitsGiven, so one element type can play every role.
    Traits traits() override { return traitsGiven; }
    // Every attempt is recorded, even a refused one, so a case can check both the value that was
    // tried and any text put back afterwards.
    bool setText(const std::string& text) override {
        sets.push_back(text);
        if (refuses) return false;
        content = text;
        return true;
    }
    std::optional<std::string> text() override {
        ++reads;
        if (!readable) return std::nullopt;
        // readBack applies only once something has been set, so the text read before setting is
        // the real content, "earlier". That is the text a failed check must put back.
        return readBack && !sets.empty() ? readBack(content) : content;
    }

    Traits traitsGiven{Role::entry, true, true, true};
    std::string content = "earlier";
    bool refuses = false;
    bool readable = true;
    // Stays null when the field reads back exactly what it holds.
    std::string (*readBack)(const std::string&) = nullptr;
    std::vector<std::string> sets;
    int reads = 0;
};

// The table holds the rule for a taken value: a value counts only when its read-back equals it.
// Otherwise the earlier text is set again. A refused set leaves the content as it was and sets
// nothing more, and an element that is not editable, or a terminal, is never set at all.
TEST(AutoTypeRulesTest, AValueIsSetAndCountsOnlyWhenItReadsBackTheSame) {
    struct Case {
        const char* name;
        void (*prepare)(StandInElement&);
        bool taken;
        std::vector<std::string> sets;
        std::string content;  // afterwards
    };
    // The decomposed spelling still counts as the same value. Content stays as set, because
    // readBack changes only what is read, not what is held.
    const Case cases[] = {
        {"reads back the same", [](StandInElement&) {}, true, {"pässwörd"}, "pässwörd"},
        {"reads back in another canonical form",
         [](StandInElement& e) { e.readBack = [](const std::string&) { return std::string("pa\u0308sswo\u0308rd"); }; },
         true,
         {"pässwörd"},
         "pässwörd"},
        // The field keeps only part of it: the earlier text goes back before keys are typed into it.
        {"reads back something else",
         [](StandInElement& e) { e.readBack = [](const std::string& s) { return s.substr(0, 3); }; },
         false,
         {"pässwörd", "earlier"},
         "earlier"},
        {"reads back empty", [](StandInElement& e) { e.readBack = [](const std::string&) { return std::string(); }; },
         false, {"pässwörd", "earlier"}, "earlier"},
        {"cannot be read back",
         [](StandInElement& e) {
             // The earlier text cannot be read either, so what goes back afterwards is empty
             // rather than "earlier".
             e.readable = false;
         },
         false,
         {"pässwörd", ""},
         ""},
        {"refuses the value", [](StandInElement& e) { e.refuses = true; }, false, {"pässwörd"}, "earlier"},
        {"not editable", [](StandInElement& e) { e.traitsGiven.editable = false; }, false, {}, "earlier"},
        {"a terminal", [](StandInElement& e) { e.traitsGiven.role = Role::terminal; }, false, {}, "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInElement element;
        c.prepare(element);
        // Each case starts from a new element holding "earlier", so the expected sets and contents
        // never depend on an earlier case.
        EXPECT_EQ(AutoType::setValueAndVerify(element, "pässwörd"), c.taken);
        EXPECT_EQ(element.sets, c.sets);
        EXPECT_EQ(element.content, c.content);
    }
}

TEST(AutoTypeRulesTest, APasswordFieldIsSetWithoutReadingItBack) {
    StandInElement element;
    element.traitsGiven.role = Role::passwordText;
    // Masked read-backs like this one would never match the value, so a check would always fail.
    element.readBack = [](const std::string& s) { return std::string(s.size(), '*'); };
    EXPECT_TRUE(AutoType::setValueAndVerify(element, "secret"));
    EXPECT_EQ(element.sets, std::vector<std::string>{"secret"});
    // Not even the earlier text is read before the value is set.
    EXPECT_EQ(element.reads, 0);
}

TEST(AutoTypeRulesTest, LineBreaksAreSetAsTypingGivesThem) {
    StandInElement element;
    element.traitsGiven.role = Role::text;
    // The "\r\n" and the lone "\r" both arrive as "\n", while the existing "\n" is left as it is.
    EXPECT_TRUE(AutoType::setValueAndVerify(element, "one\r\ntwo\rthree\nfour"));
    EXPECT_EQ(element.content, "one\ntwo\nthree\nfour");
}

}  // namespace
}  // namespace drovane
