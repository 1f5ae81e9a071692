// Watches the page for a submitted login and tells the extension, which then offers to save it. Nothing is kept
// here; the background holds the offer in memory for this tab only.
(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const { passwordField, usernameFieldFor } = globalThis.drovaneFields;

  document.addEventListener(
    "submit",
    (event) => {
      const form = event.target;
      if (!(form instanceof HTMLFormElement)) return;
      const password = passwordField(form);
      if (!password || password.value === "") return;
      const username = usernameFieldFor(password);
      api.runtime
        .sendMessage({ kind: "submitted", username: username?.value ?? "", password: password.value })
        .catch(() => {});
    },
    true,
  );
})();
