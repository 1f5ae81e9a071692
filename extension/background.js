// The extension's background: keeps the one connection to Drovane (through drovane-host), answers the popup's
// requests, fills pages, and remembers, per tab and in memory only, a login submitted there until the user saves or
// dismisses it.
import { BridgeClient, nativeHostName, saveRequest } from "./bridge.js";

const api = globalThis.browser ?? globalThis.chrome;
const ownPrefix = api.runtime.getURL("");
const bridge = new BridgeClient(() => api.runtime.connectNative(nativeHostName));

// Offers are kept in session storage: in memory, gone when the browser quits, and by default out of content
// scripts' reach.
const offerKey = (tabId) => `offer:${tabId}`;

async function offerFor(tabId) {
  const key = offerKey(tabId);
  return (await api.storage.session.get(key))[key] ?? null;
}

async function setOffer(tabId, offer) {
  if (offer) await api.storage.session.set({ [offerKey(tabId)]: offer });
  else await api.storage.session.remove(offerKey(tabId));
  await api.action.setBadgeText({ tabId, text: offer ? "1" : "" });
}

// Fills the page in `tabId` with the login `itemID`, only while the page is still at the address the application
// checked the login against.
async function fill(tabId, itemID) {
  const tab = await api.tabs.get(tabId);
  const reply = await bridge.request("fill", { url: tab.url, itemID });
  if (!reply.ok || !reply.credential) return reply;
  const expectedOrigin = new URL(tab.url).origin;
  const { username, password } = reply.credential;
  await api.scripting.executeScript({ target: { tabId }, files: ["fields.js"] });
  const [result] = await api.scripting.executeScript({
    target: { tabId },
    args: [expectedOrigin, username ?? null, password],
    func: (origin, username, password) => {
      if (location.origin !== origin) return { filled: false };
      const { passwordField, usernameFieldFor, setValue } = globalThis.drovaneFields;
      const passwordInput = passwordField(null);
      if (!passwordInput) return { filled: false };
      const usernameInput = usernameFieldFor(passwordInput);
      if (usernameInput && username !== null) setValue(usernameInput, username);
      setValue(passwordInput, password);
      return { filled: true };
    },
  });
  if (!result?.result?.filled) return { id: reply.id, ok: false, error: "no_fields" };
  return { id: reply.id, ok: true };
}

async function saveOffer(tabId) {
  const offer = await offerFor(tabId);
  if (!offer) return { ok: false, error: "no_offer" };
  const reply = await bridge.request("save", offer);
  if (reply.ok && !reply.locked) await setOffer(tabId, null);
  return reply;
}

async function answerPage(message, sender) {
  if (message.kind !== "submitted" || !sender.tab) return;
  const offer = saveRequest(message, sender.url);
  if (offer) await setOffer(sender.tab.id, offer);
}

async function answerOwnPage(message) {
  switch (message.kind) {
    case "request":
      return bridge.request(message.type, message.fields ?? {});
    case "fill":
      return fill(message.tabId, message.itemID);
    case "offer": {
      const offer = await offerFor(message.tabId);
      // The popup shows who would be saved where; the password stays here.
      return offer ? { url: offer.url, username: offer.username ?? "" } : null;
    }
    case "saveOffer":
      return saveOffer(message.tabId);
    case "dismissOffer":
      await setOffer(message.tabId, null);
      return { ok: true };
  }
  return { ok: false, error: "unknown_message" };
}

api.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (sender.id !== api.runtime.id || typeof message !== "object" || message === null) return false;
  // Only our own pages may use the bridge; pages (through the content script) may only report a submitted login.
  const fromOwnPage = (sender.url ?? "").startsWith(ownPrefix);
  const answer = fromOwnPage ? answerOwnPage(message) : answerPage(message, sender);
  answer.then(sendResponse, (error) => sendResponse({ ok: false, error: String(error?.message ?? error) }));
  return true;
});

api.tabs.onRemoved.addListener((tabId) => api.storage.session.remove(offerKey(tabId)));
