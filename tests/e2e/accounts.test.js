// A user's life in a real browser: the administrator adds a user with a password and signs out;
// the new user signs in, is refused a password change with a wrong current password, changes
// it, and signs in again with the new one.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { after, before, test } = require('node:test');
const h = require('./harness');

let server;
let browser;
let page;
let url;

before(async () => {
  server = h.startDemo();
  url = await server.url;
  browser = await h.launchBrowser();
  page = await browser.newPage();
  await page.goto(url);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

async function signOut() {
  await page.click('#btSignOut');
  await page.waitForSelector('.iw-ended');
  await page.click('.iw-ended a');
  await page.waitForSelector('#btSignIn');
}

test('a wrong password is refused without saying which part was wrong', async () => {
  await page.fill('#edUserName', 'admin');
  await page.fill('#edPassword', 'not the password');
  await page.click('#btSignIn');
  await h.waitForText(page, '#lbMessage', 'The user name or the password is not right.');
  assert.equal(await page.inputValue('#edPassword'), '');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'sign-in.png'), fullPage: true });
});

test('the administrator adds a user with a password', async () => {
  await h.signIn(page, 'admin', h.adminPassword);
  await page.click('#btSecurity');
  await page.click('#btAddUser');
  await page.waitForSelector('#edVerify');
  assert.equal(await page.textContent('#lbFormPolicy'), 'Edit User');
  await page.fill('#edUserName', 'carl');
  await page.fill('#edFullName', 'Carl C.');
  await page.fill('#edPassword', 'first-pass');
  await page.fill('#edVerify', 'first-pass');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'edit-user.png'), fullPage: true });
  await page.click('#cbOK');
  await page.waitForSelector('#tvUsers');
  const [row] = h.queryDatabase(server.dbFile,
    `SELECT UserName, FullName, Enabled, substr(Password, 1, 3) FROM Users WHERE UserName = 'carl'`);
  assert.equal(row, 'carl|Carl C.|1|$y$');
  await page.click('#btClose');
  await signOut();
});

test('the new user changes the password, the old one stops working', async () => {
  await h.signIn(page, 'carl', 'first-pass');
  assert.ok(!(await page.isVisible('#btSecurity')), 'no security page for a plain user');
  await page.click('#btChangePassword');
  await page.waitForSelector('#edConfirmPassword');
  await page.fill('#edCurrentPassword', 'wrong');
  await page.fill('#edNewPassword', 'second-pass');
  await page.fill('#edConfirmPassword', 'second-pass');
  await page.click('#btOK');
  await h.waitForText(page, '#lbMessage', 'The current password is not right.');
  assert.equal(await page.inputValue('#edNewPassword'), '');

  await page.fill('#edCurrentPassword', 'first-pass');
  await page.fill('#edNewPassword', 'second-pass');
  await page.fill('#edConfirmPassword', 'second-pass');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'change-password.png'), fullPage: true });
  await page.click('#btOK');
  await page.waitForSelector('#btSignOut');
  await signOut();

  await page.fill('#edUserName', 'carl');
  await page.fill('#edPassword', 'first-pass');
  await page.click('#btSignIn');
  await h.waitForText(page, '#lbMessage', 'The user name or the password is not right.');
  await h.signIn(page, 'carl', 'second-pass');
});
