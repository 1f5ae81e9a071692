// Runs the third-party S3 server s3rver for the S3 store's tests: on 127.0.0.1 at a free port, path-style
// addresses, the given buckets created up front, the port printed on a line of its own. Serves until standard
// input closes. Usage: node s3rver_server.js MODULE_FOLDER DATA_FOLDER BUCKET...
'use strict';
const path = require('path');
const [moduleFolder, directory, ...buckets] = process.argv.slice(2);
const S3rver = require(path.join(moduleFolder, 'node_modules', 's3rver'));

new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  vhostBuckets: false,
  configureBuckets: buckets.map((name) => ({ name })),
})
  .run()
  .then((address) => {
    process.stdout.write(`${address.port}\n`);
  })
  .catch((error) => {
    process.stderr.write(`s3rver_server: ${error}\n`);
    process.exit(1);
  });

process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
