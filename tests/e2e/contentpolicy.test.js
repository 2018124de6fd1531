// Every page of the demo under its content policy: nothing is refused (no inline script, no
// eval), and a confirm still asks before it posts. Only the names the demo listens on are served.
'use strict';

const assert = require('node:assert/strict');
const http = require('node:http');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

// The buttons that lead from the home page to each page, in order.
const routes = [
  [], ['#btSecurity'], ['#btChangePassword'], ['#btPolicies'], ['#btSamples'],
  ['#btSamples', '#btDetails'], ['#btSamples', '#btControls'], ['#btSamples', '#btData'],
  ['#btSamples', '#btPatches'],
];

// Chromium reports each refusal of the policy on the console.
function watchViolations(page) {
  const violations = [];
  page.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) violations.push(m.text()); });
  page.on('pageerror', (e) => violations.push(String(e)));
  return violations;
}

test('no page of the demo breaks its content policy', async (t) => {
  const server = h.startDemo();
  t.after(() => server.stop());
  const url = await server.url;
  const signInPage = await h.newSession(t, shared.browser, url);
  const signInViolations = watchViolations(signInPage);
  await signInPage.reload();
  await signInPage.waitForLoadState('networkidle');
  assert.deepEqual(signInViolations, [], 'the sign-in page');
  for (const route of routes) {
    const page = await h.newSession(t, shared.browser, url);
    const violations = watchViolations(page);
    await h.signIn(page, 'admin', h.adminPassword);
    for (const button of route) {
      await page.click(button);
      await page.waitForLoadState('networkidle');
    }
    assert.deepEqual(violations, [], route.join(' ') || 'the home page');
  }
});

test('a confirm asks under the policy and the accepted click is posted', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  const violations = watchViolations(page);
  await page.click('#btSamples');
  const asked = new Promise((resolve) => {
    page.once('dialog', async (d) => { resolve(d.message()); await d.accept(); });
  });
  await page.click('#btDelete');
  assert.equal(await asked, 'Are you sure you want to delete the greeting?');
  await h.waitForText(page, '#lbGreeting', 'Greeting deleted.');
  assert.deepEqual(violations, []);
});

// The status of a GET of / that names `host` in its Host header.
function statusFor(url, host) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { host } }, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on('error', reject);
  });
}

test('the demo answers only to the names it listens on', async (t) => {
  const server = h.startDemo();
  t.after(() => server.stop());
  const url = await server.url;
  const port = new URL(url).port;
  const cases = [
    [`127.0.0.1:${port}`, 200], [`localhost:${port}`, 200],
    [`rebound.example:${port}`, 400], [`127.0.0.1.rebound.example:${port}`, 400],
  ];
  for (const [host, status] of cases) assert.equal(await statusFor(url, host), status, host);
});
