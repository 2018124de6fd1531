// A stranger guessing at an account cannot keep its owner out: the owner's browser, which
// signed in before, carries a device cookie and signs in while the account is held back; the
// held-back sign-ins page shows who must wait and releases one.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');
const { expectClean, show } = require('./pagecheck');

const shared = h.useBrowser();
const refused = 'The user name or the password is not right.';
const throttled = /^Too many attempts\. Try again in \d+ seconds?\.$/;

// The message of one sign-in attempt.
async function attempt(page, user, password) {
  await page.fill('#edUserName', user);
  await page.fill('#edPassword', password);
  await h.clickAndWait(page, '#btSignIn');
  return page.textContent('#lbMessage');
}

// A stranger's four wrong guesses through the page, then the count of a long run of them (eight
// failures: a 25-second delay), so that the hold outlasts the test's next steps on a slow machine.
async function holdBack(t, url, server, user) {
  const stranger = await h.newSession(t, shared.browser, url);
  for (let i = 0; i < 4; i++) assert.equal(await attempt(stranger, user, `guess ${i}`), refused);
  h.queryDatabase(server.dbFile,
    `UPDATE "SignInThrottle" SET Failures = 8 WHERE Subject = 'user:${user}'`);
  assert.match(await attempt(stranger, user, h.adminPassword), throttled);
  return stranger;
}

test('the browser that signed in before gets in while the account is held back; others do not', async (t) => {
  const { server, url, page: owners } = await h.startTest(t, shared.browser, { user: 'admin' });
  const [cookie] = (await owners.context().cookies()).filter((c) => c.name === 'IW_Device');
  assert.ok(cookie, 'a device cookie after signing in');
  assert.equal(cookie.httpOnly, true);
  assert.equal(cookie.sameSite, 'Strict');
  assert.equal(cookie.path, '/');
  assert.equal(cookie.secure, false);  // plain HTTP here; https.test.js covers the Secure flag
  assert.doesNotMatch(cookie.value, /admin/, 'the cookie does not show the account');
  await owners.click('#btSignOut');
  await owners.waitForSelector('.iw-ended');
  await owners.click('.iw-ended a');
  await owners.waitForSelector('#btSignIn');

  const stranger = await holdBack(t, url, server, 'admin');
  // The owner's browser has its own allowance.
  await h.signIn(owners, 'admin', h.adminPassword);
  // The stranger is still held back, with a forged cookie as without one.
  // The last digit changed: to another one, or the "forged" cookie is the owner's own.
  const forged = cookie.value.slice(0, -1) + (cookie.value.endsWith('0') ? '1' : '0');
  await stranger.context().addCookies([{ ...cookie, value: forged }]);
  assert.match(await attempt(stranger, 'admin', h.adminPassword), throttled);
});

test('the held-back sign-ins page lists an account and releases it, with an audit entry', async (t) => {
  const { server, url, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await holdBack(t, url, server, 'ann');
  await show(page, '#btSecurity', '#tvUsers');
  await expectClean(page, 'the users tab with its held-back button');
  await show(page, '#btLockouts', '#rgHolds');
  const item = page.getByLabel(/account ann: 8 failures, held back from .* until /);
  await item.waitFor();
  await expectClean(page, 'the held-back sign-ins');
  await item.check();
  await h.clickAndWait(page, '#btRelease');
  await h.waitForText(page, '#lbMessage', 'Released account ann: it may sign in again at once.');
  assert.equal(await item.count(), 0);
  await expectClean(page, 'after a release');
  const entries = h.queryDatabase(server.dbFile,
    `SELECT UserName, Object FROM (SELECT * FROM "AuditTrail" UNION ALL SELECT * FROM "AuditPending")
     WHERE Action = 'held-back sign-in released'`);
  assert.deepEqual(entries, ['admin|account ann']);
  await show(page, '#btBack', '#tvUsers');
});
