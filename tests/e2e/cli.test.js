// The demo's command line: help, a port that is taken, an ignored administrator password.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, test } = require('node:test');
const { startDemo } = require('./harness');

const demo = process.env.KAV_DEMO;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-cli-'));
let server;
after(() => {
  server?.stop();
  fs.rmSync(dir, { recursive: true, force: true });
});

function run(args, env = {}) {
  return spawnSync(demo, args, { encoding: 'utf8', env: { ...process.env, ...env }, timeout: 20000 });
}

test('--help prints the usage on standard output and succeeds', () => {
  const r = run(['--help']);
  assert.equal(r.status, 0);
  assert.match(r.stdout, /^usage: kav-demo/);
});

test('a port in use creates neither the database nor the password file', async () => {
  server = startDemo();
  const port = new URL(await server.url).port;
  const db = path.join(dir, 'second.db');
  const r = run(['--port', port, '--db', db]);
  assert.equal(r.status, 1);
  assert.match(r.stderr, /Address already in use/);
  assert.deepEqual(fs.readdirSync(dir), []);
});

test('an administrator password for a database that has users is reported as ignored', () => {
  const db = path.join(dir, 'third.db');
  // Each run serves until the time-out stops it.
  const start = (password) =>
    spawnSync(demo, ['--port', '0', '--db', db], {
      encoding: 'utf8',
      timeout: 2000,
      env: { ...process.env, KAV_ADMIN_PASSWORD: password },
    });
  assert.match(start('first one').stdout, /password from KAV_ADMIN_PASSWORD/);
  assert.match(start('second one').stdout, /KAV_ADMIN_PASSWORD is ignored/);
});

test('--allowed-host adds a name the demo answers to, such as a proxy\'s public name', async () => {
  const named = startDemo({ args: ['--allowed-host', 'app.example'] });
  try {
    const { port } = new URL(await named.url);
    const statusFor = (host) =>
      new Promise((resolve, reject) => {
        http
          .get({ host: '127.0.0.1', port, path: '/', headers: { Host: host } }, (res) => {
            res.resume();
            resolve(res.statusCode);
          })
          .on('error', reject);
      });
    assert.equal(await statusFor(`app.example:${port}`), 200);
    assert.equal(await statusFor(`localhost:${port}`), 200);
    assert.equal(await statusFor(`other.example:${port}`), 400);
  } finally {
    named.stop();
  }
});

test('--health-check gives a balancer a path of its own, and takes only a path', async () => {
  for (const value of ['health', '/']) {
    const r = run(['--health-check', value]);
    assert.equal(r.status, 2, value);
    assert.match(r.stderr, /--health-check needs a path such as \/health/);
  }
  const checked = startDemo({ args: ['--health-check', '/health'] });
  try {
    const response = await fetch(new URL('/health', await checked.url));
    assert.equal(response.status, 200);
    assert.equal(await response.text(), 'ok\n');
    assert.equal(response.headers.get('set-cookie'), null);
  } finally {
    checked.stop();
  }
});
