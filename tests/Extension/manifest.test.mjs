// The extension's manifest: the identities the native-messaging manifests and the bridge allow, and files that
// exist.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { test } from "node:test";

const folder = new URL("../../extension/", import.meta.url);
const manifest = JSON.parse(readFileSync(new URL("manifest.json", folder), "utf8"));

// Chromium's id for a key: the first 128 bits of SHA-256 over the DER key, one letter a-p per 4 bits.
function chromiumID(keyBase64) {
  const digest = createHash("sha256").update(Buffer.from(keyBase64, "base64")).digest("hex").slice(0, 32);
  return [...digest].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join("");
}

test("the manifest carries the repository's public key, which gives our Chromium id", () => {
  const pem = readFileSync(new URL("key.pub", folder), "utf8");
  assert.equal(manifest.key, pem.replace(/-----[A-Z ]+-----|\n/g, ""));
  assert.equal(chromiumID(manifest.key), "apmmkddingccbhegakbgcpmclfokodfj");
});

test("Firefox knows the add-on by the id its manifest allows", () => {
  assert.equal(manifest.browser_specific_settings.gecko.id, "drovane@qorvanti");
});

test("a Manifest V3 extension allowed to talk to drovane-host", () => {
  assert.equal(manifest.manifest_version, 3);
  assert.ok(manifest.permissions.includes("nativeMessaging"));
  const background = readFileSync(new URL(manifest.background.service_worker, folder), "utf8");
  assert.match(background, /nativeHostName/);
  assert.match(readFileSync(new URL("bridge.js", folder), "utf8"), /nativeHostName = "com\.qorvanti\.drovane"/);
});

test("every file the manifest names is there", () => {
  const named = [
    manifest.background.service_worker,
    ...manifest.background.scripts,
    manifest.action.default_popup,
    ...manifest.content_scripts.flatMap((script) => script.js),
  ];
  for (const file of named) assert.ok(existsSync(new URL(file, folder)), file);
});
