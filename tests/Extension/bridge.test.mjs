// The extension's bridge client and its pure helpers, under Node's own test runner.
import assert from "node:assert/strict";
import { test } from "node:test";

import { BridgeClient, errorText, hostUnavailable, pageTab, saveRequest } from "../../extension/bridge.js";

// A native-messaging port as the browser hands it out: posted messages are recorded, replies and the disconnect are
// played by the test.
class FakePort {
  constructor() {
    this.posted = [];
    this.messageListeners = [];
    this.disconnectListeners = [];
    this.onMessage = { addListener: (listener) => this.messageListeners.push(listener) };
    this.onDisconnect = { addListener: (listener) => this.disconnectListeners.push(listener) };
    this.disconnected = false;
  }
  postMessage(message) {
    if (this.disconnected) throw new Error("Attempting to use a disconnected port object");
    this.posted.push(structuredClone(message));
  }
  disconnect() {
    this.disconnected = true;
  }
  reply(message) {
    for (const listener of this.messageListeners) listener(message);
  }
  goAway() {
    this.disconnected = true;
    for (const listener of this.disconnectListeners) listener();
  }
}

function clientWithPorts() {
  const ports = [];
  const client = new BridgeClient(() => {
    const port = new FakePort();
    ports.push(port);
    return port;
  });
  return { client, ports };
}

test("requests get numbers of their own and replies find their request in any order", async () => {
  const { client, ports } = clientWithPorts();
  const match = client.request("match", { url: "https://example.com/login", id: 99, type: "spoofed" });
  const status = client.request("status");
  assert.equal(ports.length, 1, "one port for every request");
  assert.deepEqual(ports[0].posted, [
    { url: "https://example.com/login", id: 1, type: "match" },
    { id: 2, type: "status" },
  ]);

  ports[0].reply({ id: 2, ok: true, locked: true });
  ports[0].reply({ id: 7, ok: true }); // nobody asked: dropped
  ports[0].reply({ id: 1, ok: true, locked: false, items: [] });
  assert.deepEqual(await status, { id: 2, ok: true, locked: true });
  assert.deepEqual(await match, { id: 1, ok: true, locked: false, items: [] });
});

test("a host's refusal with id 0 answers the oldest waiting request", async () => {
  const { client, ports } = clientWithPorts();
  const first = client.request("status");
  const second = client.request("status");
  ports[0].reply({ id: 0, ok: false, error: "bad_request" });
  ports[0].reply({ id: 2, ok: true });
  assert.deepEqual(await first, { id: 0, ok: false, error: "bad_request" });
  assert.deepEqual(await second, { id: 2, ok: true });
});

test("a port that goes away fails what waits and the next request opens a new one", async () => {
  const { client, ports } = clientWithPorts();
  const waiting = client.request("fill", { url: "https://example.com", itemID: "A" });
  ports[0].goAway();
  assert.deepEqual(await waiting, { id: 1, ok: false, error: hostUnavailable });

  const next = client.request("status");
  assert.equal(ports.length, 2);
  ports[1].reply({ id: 2, ok: true });
  assert.deepEqual(await next, { id: 2, ok: true });

  ports[0].reply({ id: 2, ok: false }); // a late word from the old port changes nothing
});

test("a port that cannot be made answers at once", async () => {
  const client = new BridgeClient(() => {
    throw new Error("Specified native messaging host not found.");
  });
  assert.deepEqual(await client.request("status"), { id: 1, ok: false, error: hostUnavailable });
});

test("error texts name the known codes and pass on others", () => {
  const cases = [
    [{ ok: false, error: "app_not_running" }, "Drovane is not running, and it could not be started."],
    [{ ok: false, error: "origin_mismatch" }, "That login does not belong to this page."],
    [{ ok: false, error: "The vault is locked." }, "The vault is locked."],
    [{ ok: false }, "Something went wrong."],
    [{ ok: false, error: "" }, "Something went wrong."],
  ];
  for (const [reply, text] of cases) assert.equal(errorText(reply), text, JSON.stringify(reply));
});

test("the popup acts on its window's page, or on the last page seen when it is a tab itself", () => {
  const own = "chrome-extension://apmmkddingccbhegakbgcpmclfokodfj/";
  const login = { id: 1, url: "http://127.0.0.1:8080/login", lastAccessed: 200 };
  const older = { id: 2, url: "https://example.com/", lastAccessed: 100 };
  const settings = { id: 3, url: "chrome://settings/", lastAccessed: 300 };
  const popupTab = { id: 4, url: `${own}popup.html`, lastAccessed: 400 };
  const all = [older, settings, login, popupTab];
  const cases = [
    [older, older],
    [settings, settings], // a browser page is still the page the user is on: nothing matches there
    [popupTab, login],
    [undefined, login],
  ];
  for (const [active, expected] of cases) assert.equal(pageTab(active, all, own), expected, active?.url);
  assert.equal(pageTab(popupTab, [popupTab, settings], own), null);
});

test("a submitted login becomes a save request for the frame's own address", () => {
  const page = "https://accounts.example.com/signin?next=/";
  const cases = [
    [{ username: " ada ", password: "pw" }, page, { url: page, username: "ada", password: "pw" }],
    [{ username: "", password: "pw" }, page, { url: page, password: "pw" }],
    [{ password: "pw", url: "https://evil.example/" }, page, { url: page, password: "pw" }],
    [{ username: "ada", password: "" }, page, null],
    [{ username: "ada" }, page, null],
    [{ password: "pw" }, "file:///home/ada/form.html", null],
    [{ password: "pw" }, "about:blank", null],
    [null, page, null],
  ];
  for (const [submitted, frameURL, expected] of cases)
    assert.deepEqual(saveRequest(submitted, frameURL), expected, JSON.stringify([submitted, frameURL]));
});
