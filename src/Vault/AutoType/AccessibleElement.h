#pragma once
// The element that has the keyboard focus in another application, as the desktop's accessibility interface shows it
// to auto-type: what kind of element it is, and its text, which auto-type may replace and read back. Found through
// AccessibleFocus. Used by one thread at a time; every call may block for a round trip to the other application.

#include <optional>
#include <string>

namespace drovane {

class AccessibleElement {
  public:
    // The roles auto-type tells apart; every other role is `other`.
    enum class Role {
        text,          // a plain or multi-line text field
        passwordText,  // a field that hides what it holds
        entry,         // a one-line input field (search fields included)
        comboBox,
        terminal,
        staticText,  // a label or other text shown without being typed into
        document,    // a web page or other document frame
        group,       // a panel, section or grouping of other elements
        other,
    };

    struct Traits {
        Role role = Role::other;
        bool editable = false;  // its text can be replaced (an editable-text element in the editable state)
        bool hasText = false;   // it offers its content as text
        bool hasCaret = false;  // it has a text caret, hence a selection one could read
    };

    virtual ~AccessibleElement() = default;

    virtual Traits traits() = 0;
    // Replaces the whole text with `text` (UTF-8); false when the element refuses or the call fails.
    virtual bool setText(const std::string& text) = 0;
    // The whole text (UTF-8), or nullopt when it cannot be read.
    virtual std::optional<std::string> text() = 0;
};

}  // namespace drovane
