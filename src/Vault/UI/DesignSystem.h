#pragma once
// Start-up of the design system, called once after the QApplication exists and before any window is made: makes
// the bundled icon font available as "codicon" and installs the application-wide look (the rounded scrollers,
// selected text and placeholders that read, menus whose chosen row reads, tooltips a sentence wide, the application's
// icon on every window, and the watch on when keys were pressed that a paused field judges by).

namespace drovane::DesignSystem {

// Returns false when the icon font could not be registered (glyphs then draw as missing characters).
bool install();

}  // namespace drovane::DesignSystem
