// Finding a page's login fields: loaded as a content script and injected before filling, in the extension's own
// isolated world, so the page's scripts cannot replace it.
(() => {
  const textTypes = new Set(["text", "email", "tel", "", "url"]);

  function usable(input) {
    if (input.disabled || input.readOnly) return false;
    const style = getComputedStyle(input);
    if (style.display === "none" || style.visibility === "hidden") return false;
    return input.getClientRects().length > 0;
  }

  // The user-name field that belongs to a password field: the last visible text-like field before it in its form
  // (or in the page when it has no form).
  function usernameFieldFor(password) {
    const scope = password.form ?? document;
    let candidate = null;
    for (const input of scope.querySelectorAll("input")) {
      if (input === password) break;
      if (textTypes.has((input.getAttribute("type") ?? "").toLowerCase()) && usable(input)) candidate = input;
    }
    return candidate;
  }

  // The first visible password field of the page (or of `form`), or null.
  function passwordField(form) {
    const scope = form ?? document;
    for (const input of scope.querySelectorAll("input[type=password]")) if (usable(input)) return input;
    return null;
  }

  // Sets a field as typing would, so that the page's own scripts see the change.
  function setValue(input, value) {
    input.focus();
    input.value = value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }

  globalThis.drovaneFields = { passwordField, usernameFieldFor, setValue };
})();
