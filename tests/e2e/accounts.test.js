// A user's life in a real browser: the administrator adds a user with a password and signs out;
// the new user signs in, is refused a password change with a wrong current password, changes
// it, and signs in again with the new one. Each test works on a demo server and a session of its
// own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

async function signOut(page) {
  await page.click('#btSignOut');
  await page.waitForSelector('.iw-ended');
  await page.click('.iw-ended a');
  await page.waitForSelector('#btSignIn');
}

// On the security page, fills the Add User page; `beforeOK` may look at it before OK.
async function addUser(page, { name, fullName, password }, beforeOK = async () => {}) {
  await page.click('#btSecurity');
  await h.clickAndWait(page, '#btAddUser');
  await page.waitForSelector('#edVerify');
  await page.fill('#edUserName', name);
  await page.fill('#edFullName', fullName);
  await page.fill('#edPassword', password);
  await page.fill('#edVerify', password);
  await beforeOK();
  await h.clickAndWait(page, '#cbOK');
  await page.waitForSelector('#tvUsers');
  await page.click('#btClose');
}

const carl = { name: 'carl', fullName: 'Carl C.', password: 'maple-orbit-canyon' };

test('a wrong password is refused without saying which part was wrong', async (t) => {
  const { page } = await h.startTest(t, shared.browser);
  await page.fill('#edUserName', 'admin');
  await page.fill('#edPassword', 'not the password');
  await page.click('#btSignIn');
  await h.waitForText(page, '#lbMessage', 'The user name or the password is not right.');
  assert.equal(await page.inputValue('#edPassword'), '');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'sign-in.png'), fullPage: true });
});

test('the administrator adds a user with a password', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await addUser(page, carl, async () => {
    assert.equal(await page.textContent('#lbFormPolicy'), 'Edit User');
    await page.screenshot({ path: path.join(h.outputDir(__filename), 'edit-user.png'), fullPage: true });
  });
  const [row] = h.queryDatabase(server.dbFile,
    `SELECT UserName, FullName, Enabled, substr(Password, 1, 3) FROM Users WHERE UserName = 'carl'`);
  assert.equal(row, 'carl|Carl C.|1|$y$');
  await signOut(page);
});

test('the new user changes the password, the old one stops working', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await addUser(page, carl);
  await signOut(page);

  await h.signIn(page, 'carl', 'maple-orbit-canyon');
  assert.ok(!(await page.isVisible('#btSecurity')), 'no security page for a plain user');
  await h.clickAndWait(page, '#btChangePassword');
  await page.waitForSelector('#edConfirmPassword');
  await page.fill('#edCurrentPassword', 'wrong');
  await page.fill('#edNewPassword', 'violet-ferry-plume');
  await page.fill('#edConfirmPassword', 'violet-ferry-plume');
  await page.click('#btOK');
  await h.waitForText(page, '#lbMessage', 'The current password is not right.');
  assert.equal(await page.inputValue('#edNewPassword'), '');

  await page.fill('#edCurrentPassword', 'maple-orbit-canyon');
  await page.fill('#edNewPassword', 'violet-ferry-plume');
  await page.fill('#edConfirmPassword', 'violet-ferry-plume');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'change-password.png'), fullPage: true });
  await h.clickAndWait(page, '#btOK');
  await page.waitForSelector('#btSignOut');
  await signOut(page);

  await page.fill('#edUserName', 'carl');
  await page.fill('#edPassword', 'maple-orbit-canyon');
  await page.click('#btSignIn');
  await h.waitForText(page, '#lbMessage', 'The user name or the password is not right.');
  await h.signIn(page, 'carl', 'violet-ferry-plume');
});
