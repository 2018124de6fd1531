// Thousands of signed-in sessions on a server held to the usual descriptor limit, over plain
// HTTP as the page script talks to it.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { adminPassword, startDemo } = require('./harness');

const attribute = (html, name) => new RegExp(`${name}="([^"]*)"`).exec(html)?.[1];

// One exchange from `localAddress` (any of 127.0.0.0/8 is this machine, so the sessions come
// from several clients, each under the server's cap per address).
function exchange(url, localAddress, { method = 'GET', cookie, body } = {}) {
  return new Promise((resolve, reject) => {
    const headers = { connection: 'close' };
    if (cookie) headers.cookie = `IW_SessionID=${cookie}`;
    if (body) headers['content-type'] = 'application/x-www-form-urlencoded';
    const request = http.request(url, { method, headers, localAddress }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({
        status: response.statusCode, text,
        cookie: /IW_SessionID=([0-9a-f]+)/.exec(String(response.headers['set-cookie'] ?? ''))?.[1],
      }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

// Opens a session and signs in as the first administrator; returns the session id.
async function signedInSession(url, localAddress) {
  const page = await exchange(url, localAddress);
  const body = new URLSearchParams({
    IW_Form: attribute(page.text, 'data-iw-form'), IW_Seq: attribute(page.text, 'data-iw-seq'),
    IW_Token: attribute(page.text, 'data-iw-token'), IW_Sender: 'btSignIn', IW_Event: 'OnClick',
    edUserName: 'admin', edPassword: adminPassword,
  }).toString();
  const answer = await exchange(url, localAddress, { method: 'POST', cookie: page.cookie, body });
  assert.strictEqual(answer.status, 200);
  return answer.cookie;
}

// The demo under a limit of 1,024 descriptors that it cannot raise.
function startLimitedDemo(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-limit-'));
  const wrapper = path.join(dir, 'limited-demo');
  fs.writeFileSync(wrapper, '#!/bin/sh\nulimit -n 1024 || exit 1\nexec "$KAV_DEMO" "$@"\n', { mode: 0o700 });
  const server = startDemo({ binary: wrapper });
  t.after(() => {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return server.url;
}

const clientAddress = (session) => `127.0.1.${1 + (session % 50)}`;

test('2,000 signed-in sessions under 1,024 descriptors all go on working', async (t) => {
  const url = await startLimitedDemo(t);
  const sessions = [];
  for (let started = 0; started < 2000;) {
    const batch = Array.from({ length: Math.min(16, 2000 - started) },
      (_, i) => signedInSession(url, clientAddress(started + i)));
    started += batch.length;
    sessions.push(...(await Promise.all(batch)));
  }
  assert.strictEqual(new Set(sessions).size, 2000);
  for (let at = 0; at < sessions.length; at += 16) {
    await Promise.all(sessions.slice(at, at + 16).map(async (id, i) => {
      const home = await exchange(url, clientAddress(at + i), { cookie: id });
      assert.strictEqual(home.status, 200);
      assert.match(home.text, /id="btSignOut"/);
    }));
  }
});
