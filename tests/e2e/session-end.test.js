// A signed-in user whose account is disabled or removed, here by another program writing the
// database, is signed out at the next click and lands on the sign-in page, which says why.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

for (const [what, sql] of [
  ['disabled', `UPDATE "Users" SET "Enabled" = 0 WHERE "UserName" = 'admin'`],
  ['removed', `DELETE FROM "Users" WHERE "UserName" = 'admin'`],
]) {
  test(`a user whose account was ${what} is signed out at the next click`, async (t) => {
    const { page, server } = await h.startTest(t, shared.browser, { user: 'admin' });
    await page.click('#btSamples');
    await page.waitForSelector('#btHello');
    execFileSync('sqlite3', [server.dbFile, sql]);
    await page.click('#btHello');
    await page.waitForSelector('#btSignIn');
    assert.equal(await page.title(), 'Sign in');
    await h.waitForText(page, '#IW_Error', `Your account was ${what}, so you were signed out.`);
    // The old page's session is gone: a fresh one signs in no more.
    await page.fill('#edUserName', 'admin');
    await page.fill('#edPassword', h.adminPassword);
    await page.click('#btSignIn');
    await h.waitForText(page, '#lbMessage', 'The user name or the password is not right.');
  });
}
