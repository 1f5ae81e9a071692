// Reads a JSON file of the person's for scripts/uninstall, as strictly as the program reads it (a JSON object in
// UTF-8 and nothing around it, a plain file within a bound, no symbolic link followed), and prints the paths it names:
//
//   node read-json.js manifest FILE   a browser's native-messaging manifest: its "path" text, followed by "."
//   node read-json.js settings FILE   the program's settings (defaults.json): the vault folders they name, the
//                                     default vault's ("vaultPath") and each workspace's, each followed by a NUL
//
// A file it cannot read so (missing, a link, not a plain file, too large, not UTF-8, not a JSON object; a manifest
// without a "path" text) prints nothing and ends with status 1.
'use strict';
const fs = require('fs');

const [what, file] = process.argv.slice(2);
// A manifest is some hundred bytes; the settings hold the workspace list.
const limit = what === 'manifest' ? 1 << 20 : 32 << 20;

function readObject() {
  const fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK);
  try {
    const facts = fs.fstatSync(fd);
    if (!facts.isFile() || facts.size > limit) return null;
    // One byte more than the size said, to notice a file that grew meanwhile.
    const bytes = Buffer.alloc(facts.size + 1);
    let length = 0;
    for (let n; (n = fs.readSync(fd, bytes, length, bytes.length - length, null)) > 0;) {
      length += n;
      if (length > facts.size) return null;
    }
    const value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(0, length)));
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } finally {
    fs.closeSync(fd);
  }
}

const isPath = (value) => typeof value === 'string' && value.length > 0 && !value.includes('\0');

let object = null;
try {
  object = readObject();
} catch {
  object = null;
}
if (object === null) process.exit(1);
if (what === 'manifest') {
  if (!isPath(object.path)) process.exit(1);
  process.stdout.write(object.path + '.');
} else if (what === 'settings') {
  const paths = [];
  if (isPath(object.vaultPath)) paths.push(object.vaultPath);
  // The workspace list is kept as the text of a JSON array.
  let workspaces = [];
  try {
    workspaces = typeof object.workspaces === 'string' ? JSON.parse(object.workspaces) : [];
  } catch {
    workspaces = [];
  }
  if (Array.isArray(workspaces)) {
    for (const workspace of workspaces) {
      if (workspace !== null && typeof workspace === 'object' && isPath(workspace.path)) paths.push(workspace.path);
    }
  }
  process.stdout.write(paths.map((path) => path + '\0').join(''));
} else {
  process.exit(2);
}
