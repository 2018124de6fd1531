// The demo over HTTPS with a certificate made for the test, and no page of it framed by
// another origin.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const h = require('./harness');

// A self-signed certificate for 127.0.0.1; the browser is told to take it.
function makeCertificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kav-e2e-tls-'));
  const cert = path.join(dir, 'cert.pem');
  const key = path.join(dir, 'key.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', key, '-out', cert,
  ], { stdio: 'ignore' });
  return { dir, cert, key };
}

const shared = {};
before(async () => {
  shared.certificate = makeCertificate();
  shared.browser = await h.launchBrowser(['--ignore-certificate-errors']);
});
after(async () => {
  await shared.browser?.close();
  fs.rmSync(shared.certificate.dir, { recursive: true, force: true });
});

test('over https the administrator signs in with a Secure cookie and HSTS', async (t) => {
  const { cert, key } = shared.certificate;
  const server = h.startDemo({ args: ['--tls-cert', cert, '--tls-key', key] });
  t.after(() => server.stop());
  const url = await server.url;
  assert.match(url, /^https:\/\/127\.0\.0\.1:\d+\/$/);
  const context = await shared.browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  const response = await page.goto(url);
  assert.equal(response.headers()['strict-transport-security'], 'max-age=31536000');
  await h.signIn(page, 'admin', h.adminPassword);
  // The session's cookie and the browser's device cookie, both kept from plain HTTP and scripts.
  const cookies = await context.cookies(url);
  assert.deepEqual(cookies.map((c) => c.name).sort(), ['IW_Device', 'IW_SessionID']);
  for (const cookie of cookies) {
    assert.equal(cookie.secure, true, cookie.name);
    assert.equal(cookie.httpOnly, true, cookie.name);
  }
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#btSignOut', { state: 'detached' });
});

// Serves, from an origin of its own, a page that frames `target`.
function startFramingSite(target) {
  const site = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(`<!doctype html><title>framing</title><iframe src="${target}"></iframe>`);
  });
  return new Promise((resolve) => {
    site.listen(0, '127.0.0.1', () => resolve(site));
  });
}

test('another origin cannot frame the demo', async (t) => {
  const server = h.startDemo();
  t.after(() => server.stop());
  const url = await server.url;
  const site = await startFramingSite(url);
  t.after(() => site.close());
  const context = await shared.browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  // The demo did answer the frame's request: it is the browser that refuses to show it.
  const answered = page.waitForResponse((r) => r.url() === url);
  await page.goto(`http://localhost:${site.address().port}/`);
  assert.equal((await answered).status(), 200);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  assert.ok(frame);
  assert.equal(await frame.$('#edUserName'), null);
});
