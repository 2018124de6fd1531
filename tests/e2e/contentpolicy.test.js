// Every page of the demo under its content policy: nothing is refused (no inline script, no
// eval), and a confirm still asks before it posts.
'use strict';

const assert = require('node:assert/strict');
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
