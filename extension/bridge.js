// The extension's side of the bridge to the Drovane application: one native-messaging port to drovane-host, one
// JSON request per message with a number of ours in "id", one reply per request carrying the same "id". Nothing
// here touches the browser's APIs directly, so it runs under plain Node for the tests.

export const nativeHostName = "com.qorvanti.drovane";

// Replies of our own when the host cannot be reached; the host itself answers "app_not_running" when it cannot
// start the application.
export const hostUnavailable = "host_unavailable";

// Relays requests over a native-messaging port made on demand by `connect` (a function returning a port with
// postMessage, onMessage.addListener, onDisconnect.addListener and disconnect). A port that goes away fails every
// request still waiting with hostUnavailable; the next request makes a new one.
export class BridgeClient {
  constructor(connect) {
    this.connect = connect;
    this.port = null;
    this.nextID = 1;
    this.waiting = new Map();
  }

  // Sends {type, ...fields} and resolves with the application's reply object (ok true or false); never rejects.
  request(type, fields = {}) {
    const id = this.nextID++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      try {
        this.openPort().postMessage({ ...fields, id, type });
      } catch (error) {
        this.dropPort();
      }
    });
  }

  openPort() {
    if (this.port) return this.port;
    const port = this.connect();
    port.onMessage.addListener((reply) => this.deliver(reply));
    port.onDisconnect.addListener(() => {
      if (this.port === port) this.dropPort();
    });
    this.port = port;
    return port;
  }

  deliver(reply) {
    if (!reply || typeof reply !== "object") return;
    const resolve = this.waiting.get(reply.id);
    if (resolve) {
      this.waiting.delete(reply.id);
      resolve(reply);
      return;
    }
    // The host's own errors for a request it could not read carry id 0; the oldest request is the one it refused.
    if (reply.id === 0 && reply.ok === false && this.waiting.size > 0) {
      const [id, oldest] = this.waiting.entries().next().value;
      this.waiting.delete(id);
      oldest(reply);
    }
  }

  dropPort() {
    const port = this.port;
    this.port = null;
    try {
      port?.disconnect();
    } catch (error) {
      // already gone
    }
    const waiting = [...this.waiting.entries()];
    this.waiting.clear();
    for (const [id, resolve] of waiting) resolve({ id, ok: false, error: hostUnavailable });
  }
}

const errorTexts = {
  [hostUnavailable]: "Drovane's browser helper is not installed. Connect this browser in Drovane's settings (Browsers).",
  app_not_running: "Drovane is not running, and it could not be started.",
  app_disconnected: "Drovane stopped answering. Try again.",
  origin_not_allowed: "Drovane does not accept this copy of the extension.",
  bad_url: "This page has no address Drovane can match.",
  bad_request: "Drovane could not read the request.",
  origin_mismatch: "That login does not belong to this page.",
  no_password: "That login has no password.",
  no_item: "That item is no longer in the vault.",
  no_username: "That login has no user name.",
  no_code: "That item has no one-time code.",
  unknown_type: "Drovane does not know this request. Update Drovane.",
  no_fields: "This page has no password field to fill.",
  no_offer: "There is no login to save on this page any more.",
};

// The text to show for a failed reply: our sentence for a known code, else what the application sent.
export function errorText(reply) {
  const code = reply?.error;
  if (typeof code !== "string" || code === "") return "Something went wrong.";
  return errorTexts[code] ?? code;
}

// Whether a page address is one the extension works on: http or https.
export function isWebPage(url) {
  return typeof url === "string" && /^https?:\/\//i.test(url);
}

// The host name of an address, or "" when it has none.
export function hostOf(url) {
  try {
    return new URL(url).hostname;
  } catch (error) {
    return "";
  }
}

// The tab the popup acts on. Normally the active tab of its window; when the popup itself is open as a tab (a page
// of ours at `ownPrefix`), the web page the user looked at last.
export function pageTab(activeTab, allTabs, ownPrefix) {
  if (activeTab && !(activeTab.url ?? "").startsWith(ownPrefix)) return activeTab;
  const pages = allTabs.filter((tab) => isWebPage(tab.url));
  pages.sort((a, b) => (b.lastAccessed ?? 0) - (a.lastAccessed ?? 0));
  return pages[0] ?? null;
}

// The fields of a "save" request for a login submitted on a page, or null when there is nothing worth saving. The
// address is the one the browser reports for the submitting frame, never one the page claims; the application
// titles the new login after the site.
export function saveRequest(submitted, frameURL) {
  if (!submitted || typeof submitted.password !== "string" || submitted.password === "") return null;
  if (!isWebPage(frameURL) || hostOf(frameURL) === "") return null;
  const username = typeof submitted.username === "string" ? submitted.username.trim() : "";
  const request = { url: frameURL, password: submitted.password };
  if (username !== "") request.username = username;
  return request;
}
