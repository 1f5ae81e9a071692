// The popup: the logins of the page the user is on, a search over all logins, copying values and codes, the offer
// to save a login just submitted, and the way to Drovane's sync settings. Everything goes through the background.
import { errorText, hostOf, isWebPage, pageTab } from "./bridge.js";

const api = globalThis.browser ?? globalThis.chrome;
const $ = (id) => document.getElementById(id);
const searchLimit = 20;

let tab = null;

const send = (message) => api.runtime.sendMessage(message);
const request = (type, fields) => send({ kind: "request", type, fields });

function showMessage(text, isError = true) {
  $("message").textContent = text;
  $("message").className = isError ? "" : "note";
  $("message").hidden = !text;
}

// Shows what every status reply says: locked or not, and the workspace. False for a failed reply.
function showStatus(reply) {
  if (!reply.ok) {
    showMessage(errorText(reply));
    return false;
  }
  $("workspace").textContent = reply.info?.workspace ?? "";
  $("locked").hidden = !reply.locked;
  $("unlocked").hidden = reply.locked;
  return true;
}

function button(label, action, onClick, secondary = true) {
  const element = document.createElement("button");
  element.textContent = label;
  element.dataset.action = action;
  if (secondary) element.className = "secondary";
  element.addEventListener("click", onClick);
  return element;
}

async function copyCode(itemID) {
  const reply = await request("code", { itemID });
  if (!showStatus(reply) || !reply.code) return;
  await navigator.clipboard.writeText(reply.code);
  showMessage(`Code ${reply.code} copied, valid for ${reply.remaining} s.`, false);
}

async function copyField(itemID, field) {
  const reply = await request("copy", { itemID, field });
  if (showStatus(reply)) showMessage("");
}

function itemRow(item, canFill) {
  const row = document.createElement("li");
  row.dataset.itemId = item.id;
  const label = document.createElement("span");
  label.className = "label";
  label.textContent = item.title;
  if (item.username) {
    const username = document.createElement("span");
    username.className = "username";
    username.textContent = item.username;
    label.append(username);
  }
  row.append(label);
  if (canFill)
    row.append(
      button("Fill", "fill", async () => {
        const reply = await send({ kind: "fill", tabId: tab.id, itemID: item.id });
        if (reply.ok) window.close();
        else showMessage(errorText(reply));
      }, false),
    );
  row.append(
    button("User", "copy-username", () => copyField(item.id, "username")),
    button("Password", "copy-password", () => copyField(item.id, "password")),
    button("Code", "code", () => copyCode(item.id)),
  );
  return row;
}

function showItems(list, items, canFill) {
  list.replaceChildren(...(items ?? []).map((item) => itemRow(item, canFill)));
}

async function showMatches() {
  if (!tab || !isWebPage(tab.url)) {
    $("page-host").textContent = "this page";
    showItems($("matches"), [], false);
    $("no-matches").hidden = false;
    return;
  }
  $("page-host").textContent = hostOf(tab.url);
  const reply = await request("match", { url: tab.url });
  if (!showStatus(reply)) return;
  showItems($("matches"), reply.items, true);
  $("no-matches").hidden = reply.locked || (reply.items ?? []).length > 0;
}

async function showOffer() {
  const offer = tab ? await send({ kind: "offer", tabId: tab.id }) : null;
  $("offer").hidden = !offer;
  if (!offer) return;
  $("offer-host").textContent = hostOf(offer.url);
  $("offer-user").textContent = offer.username ? `“${offer.username}”` : "";
}

async function search() {
  const query = $("query").value;
  if (query.trim() === "") return showItems($("results"), [], false);
  const reply = await request("search", { query, limit: searchLimit });
  if (showStatus(reply) && $("query").value === query) showItems($("results"), reply.items, false);
}

function wire() {
  $("unlock").addEventListener("click", async () => {
    if (showStatus(await request("unlock"))) await showMatches();
  });
  $("offer-save").addEventListener("click", async () => {
    const reply = await send({ kind: "saveOffer", tabId: tab.id });
    if (!showStatus(reply)) return;
    if (reply.locked) return;
    $("offer").hidden = true;
    await showMatches();
  });
  $("offer-dismiss").addEventListener("click", async () => {
    await send({ kind: "dismissOffer", tabId: tab.id });
    $("offer").hidden = true;
  });
  $("query").addEventListener("input", search);
  $("open-sync").addEventListener("click", async () => {
    if (showStatus(await request("open", { target: "settings:sync" }))) window.close();
  });
}

async function start() {
  wire();
  const [active] = await api.tabs.query({ active: true, currentWindow: true });
  tab = pageTab(active, await api.tabs.query({}), api.runtime.getURL(""));
  await Promise.all([showMatches(), showOffer()]);
  document.body.dataset.ready = "true";
}

start();
