// Two-step sign-in in the browser: the administrator turns it on with a code computed here from
// the key the page shows, then signs in with a code of the app and with a recovery code, once.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');
const { expectClean } = require('./pagecheck');
const { totp } = require('./totp');

const shared = h.useBrowser();

async function signInWithCode(page, code, expected) {
  await page.fill('#edUserName', 'admin');
  await page.fill('#edPassword', h.adminPassword);
  await h.clickAndWait(page, '#btSignIn');
  await h.waitForText(page, '#lbPrompt', 'Enter the 6-digit code from your authenticator app.');
  await page.fill('#edCode', code);
  await h.clickAndWait(page, '#btVerify');
  if (expected === 'signed in') return page.waitForSelector('#btSignOut');
  return h.waitForText(page, '#lbMessage', expected);
}

async function signOut(page) {
  await page.click('#btSignOut');
  await page.waitForSelector('.iw-ended');
  await page.click('.iw-ended a');
  await page.waitForSelector('#btSignIn');
}

test('enrolment, then sign-in with an app code and with a recovery code once', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  const policyViolations = [];
  page.on('console', (m) => /Content Security Policy/.test(m.text()) && policyViolations.push(m.text()));

  await h.clickAndWait(page, '#btTwoFactor');
  await page.waitForSelector('#imgQrCode svg path');
  const secret = (await page.textContent('#lbSecret')).replace(/^Key: /, '');
  assert.match(secret, /^([A-Z2-7]{4} ){7}[A-Z2-7]{4}$/);
  await expectClean(page, 'two-step sign-in page');
  await page.fill('#edCode', totp(secret, 3));
  await h.clickAndWait(page, '#btConfirm');
  await h.waitForText(page, '#lbMessage', 'That code is not right. Type the code the app shows now.');
  await page.fill('#edCode', totp(secret));
  await h.clickAndWait(page, '#btConfirm');
  await page.waitForSelector('#lbRecoveryCode9');
  const recovery = await Promise.all(
    [...Array(10).keys()].map((i) => page.textContent(`#lbRecoveryCode${i}`)));
  for (const code of recovery) assert.match(code, /^[A-Z2-7]{4}-[A-Z2-7]{4}-[A-Z2-7]{4}$/);
  assert.equal(await page.locator('#imgQrCode svg').count(), 0, 'the code is gone once confirmed');
  assert.ok(!(await page.content()).includes(secret), 'so is the key');
  await expectClean(page, 'two-step sign-in page with its recovery codes');
  await h.clickAndWait(page, '#btClose');
  await signOut(page);

  await signInWithCode(page, '000000', 'The code is not right.');
  await expectClean(page, 'second sign-in page');
  // The next step's code: the current one may be the step the enrolment used.
  await page.fill('#edCode', totp(secret, 1));
  await h.clickAndWait(page, '#btVerify');
  await page.waitForSelector('#btSignOut');
  await signOut(page);

  await signInWithCode(page, recovery[0], 'signed in');
  await signOut(page);
  await signInWithCode(page, recovery[0], 'The code is not right.');
  // Cancel goes back to the first page, where the password is asked for again.
  await h.clickAndWait(page, '#btCancel');
  await page.waitForSelector('#btSignIn');
  await signInWithCode(page, recovery[1], 'signed in');
  assert.deepEqual(policyViolations, []);
});

test('a holder of a permission that requires it is held on the page until set up', async (t) => {
  const server = h.startDemo({ args: ['--require-two-factor', 'Security administration'] });
  t.after(() => server.stop());
  const url = await server.url;
  const page = await h.newSession(t, shared.browser, url);
  await page.fill('#edUserName', 'admin');
  await page.fill('#edPassword', h.adminPassword);
  await h.clickAndWait(page, '#btSignIn');
  await page.waitForSelector('#imgQrCode svg');
  assert.equal(await page.isVisible('#btClose'), false);
  await h.waitForText(page, '#lbMessage', 'Your account needs a second sign-in step before you go on.');
  await page.goto(url);  // a reload comes back to it
  await page.waitForSelector('#imgQrCode svg');
  assert.equal(await page.isVisible('#btSignOut'), false);

  const secret = (await page.textContent('#lbSecret')).replace(/^Key: /, '');
  await page.fill('#edCode', totp(secret));
  await h.clickAndWait(page, '#btConfirm');
  await page.waitForSelector('#lbRecoveryCode0:not(:empty)');
  await h.clickAndWait(page, '#btClose');
  await page.waitForSelector('#btSignOut');
  await page.goto(url);
  await page.waitForSelector('#btSignOut');
});
