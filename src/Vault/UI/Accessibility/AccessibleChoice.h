#pragma once
// A button that stands for one of several choices, one of which is the current one (a workspace tile): assistive
// technology sees a selectable button, the current one in the selected state, which it can press. A widget that
// implements AccessibleChoiceOwner is exposed so once installFactory has run. Main thread only.

class QWidget;

namespace drovane {

class AccessibleChoiceOwner {
  public:
    virtual ~AccessibleChoiceOwner() = default;
    virtual bool isCurrentChoice() const = 0;
};

namespace AccessibleChoice {

// Registers the factory for every owner widget; later calls do nothing. Owners call it when they are made.
void installFactory();
// Tells assistive technology that `owner` became or stopped being the current choice.
void notifySelectionChanged(QWidget* owner);

}  // namespace AccessibleChoice
}  // namespace drovane
