// The security administration page in a real browser: sign in as the first administrator, grant
// and revoke a permission, remove a user after its confirm (and keep it when the confirm is
// dismissed), close back to the home page; the SQLite file shows the rows. Each test works on a
// demo server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();
let server;
let page;

const item = (tree, key, parent) => h.treeItem(page, tree, key, parent);
const select = (tree, key, parent) => h.selectTreeItem(page, tree, key, parent);

// The administrator on the security page, on a server of the test's own.
async function openSecurity(t) {
  ({ server, page } = await h.startTest(t, shared.browser, { user: 'admin' }));
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
}

test('the administrator opens the security page', async (t) => {
  await openSecurity(t);
  assert.equal(await page.title(), 'Security Settings');
  assert.equal(await page.textContent('#lbFormPolicy'), 'Edit Permissions');
  assert.ok(await page.isDisabled('#btRemove'));
});

test('granting and revoking a permission for a user', async (t) => {
  await openSecurity(t);
  await select('tvUsers', 'ben');
  await select('tvPermissions', 'Approve orders');
  await page.click('#btAddPermisson');
  await h.unfoldTreeItem(page, 'tvUsers', 'ben');
  await item('tvUsers', 'Approve orders', 'ben').waitFor({ state: 'attached' });
  assert.deepEqual(h.queryDatabase(server.dbFile,
    `SELECT Permission FROM UserPermissions WHERE UserName = 'ben' ORDER BY Permission`),
    ['Approve orders', 'Edit orders']);

  await select('tvUsers', 'Approve orders', 'ben');
  page.once('dialog', (d) => d.accept());
  await page.click('#btRemovePermission');
  await item('tvUsers', 'Approve orders', 'ben').waitFor({ state: 'detached' });
  assert.deepEqual(h.queryDatabase(server.dbFile,
    `SELECT Permission FROM UserPermissions WHERE UserName = 'ben'`), ['Edit orders']);
});

test('removing a user asks first; dismissed, nothing changes', async (t) => {
  await openSecurity(t);
  await select('tvUsers', 'ann');
  let posted = 0;
  const count = (r) => { if (r.method() === 'POST') posted += 1; };
  page.on('request', count);
  const asked = new Promise((resolve) => {
    page.once('dialog', async (d) => { resolve(d.message()); await d.dismiss(); });
  });
  await page.click('#btRemove');
  assert.equal(await asked, 'Are you sure you want to remove the selected User?');
  await h.postsDone(page);  // a stray post would be under way or queued
  page.off('request', count);
  assert.equal(posted, 0);
  assert.deepEqual(h.queryDatabase(server.dbFile, `SELECT count(*) FROM Users WHERE UserName = 'ann'`), ['1']);

  page.once('dialog', (d) => d.accept());
  await page.click('#btRemove');
  await item('tvUsers', 'ann').waitFor({ state: 'detached' });
  assert.deepEqual(h.queryDatabase(server.dbFile, `SELECT UserName FROM Users ORDER BY ID`), ['admin', 'ben']);
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'security-page.png'), fullPage: true });
});

test('Close returns to the home page', async (t) => {
  await openSecurity(t);
  await h.clickAndWait(page, '#btClose');
  await page.waitForSelector('#btSignOut');
  assert.equal(await page.title(), 'Demo application');
});

test('the administrator cannot remove their own account', async (t) => {
  await openSecurity(t);
  await select('tvUsers', 'admin');
  page.once('dialog', (d) => d.accept());
  await page.click('#btRemove');
  await h.waitForText(page, '#IW_Error', 'You cannot remove your own account. Nothing was changed.');
  assert.ok(await item('tvUsers', 'admin').isVisible());
  assert.deepEqual(h.queryDatabase(server.dbFile, `SELECT count(*) FROM Users WHERE UserName = 'admin'`), ['1']);
});

test('a duplicate user name is refused in plain words and the page stays open', async (t) => {
  await openSecurity(t);
  await h.clickAndWait(page, '#btAddUser');
  await page.waitForSelector('#edUserName');
  await page.fill('#edUserName', 'ann');
  await page.click('#cbOK');
  await h.waitForText(page, '#IW_Error', 'A user named ann already exists.');
  assert.ok(await page.isVisible('#edUserName'));
  assert.equal(await page.inputValue('#edUserName'), 'ann');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'refused-duplicate.png'), fullPage: true });
});
