// Form policies in a real browser, with two people at once: a restricted user sees the governed
// controls of the home page disabled or hidden; after the administrator grants the permission in
// another browser context, the next click shows them enabled. Each test works on a demo server
// and sessions of its own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();
let server;

const selectItem = (page, tree, key) => h.selectTreeItem(page, tree, key);

// On the security page, gives the sample user ann a password; the page stays open.
async function giveAnnAPassword(admin) {
  await admin.click('#btSecurity');
  await selectItem(admin, 'tvUsers', 'ann');
  await admin.click('#btEditUser');
  await admin.fill('#edPassword', 'birch-quasar-meadow');
  await admin.fill('#edVerify', 'birch-quasar-meadow');
  await h.clickAndWait(admin, '#cbOK');
  await admin.waitForSelector('#tvUsers');
}

// A server of the test's own: the administrator on the security page after giving ann a
// password, and ann signed in in another session.
async function adminAndAnn(t) {
  const started = await h.startTest(t, shared.browser, { user: 'admin' });
  server = started.server;
  await giveAnnAPassword(started.page);
  const ann = await h.newSession(t, shared.browser, started.url, 'ann', 'birch-quasar-meadow');
  return { admin: started.page, ann };
}

// The administrator grants ann "Edit orders"; her next click shows the order editable.
async function grantEditOrders(admin, ann) {
  await selectItem(admin, 'tvUsers', 'ann');
  await selectItem(admin, 'tvPermissions', 'Edit orders');
  await admin.click('#btAddPermisson');
  await h.unfoldTreeItem(admin, 'tvUsers', 'ann');
  await h.treeItem(admin, 'tvUsers', 'Edit orders', 'ann').waitFor({ state: 'attached' });
  await h.clickAndWait(ann, '#btRefresh');
  await ann.waitForSelector('#btSaveOrder:not([disabled])');
}

async function saveOrder(ann, customer) {
  await ann.fill('#edCustomer', customer);
  await ann.click('#btSaveOrder');
  await h.waitForText(ann, '#lbOrderStatus', `Order for ${customer} saved.`);
}

test('the administrator gives the sample user ann a password', async (t) => {
  const { server: own, page: admin } = await h.startTest(t, shared.browser, { user: 'admin' });
  await admin.screenshot({ path: path.join(h.outputDir(__filename), 'home.png'), fullPage: true });
  await giveAnnAPassword(admin);
  const [hash] = h.queryDatabase(own.dbFile,
    `SELECT substr(Password, 1, 3) FROM Users WHERE UserName = 'ann'`);
  assert.equal(hash, '$y$');
});

test('the restricted user meets disabled and hidden controls', async (t) => {
  const { ann } = await adminAndAnn(t);
  assert.ok(await ann.isDisabled('#btSaveOrder'));
  assert.ok(await ann.isDisabled('#edCustomer'));
  assert.ok(!(await ann.isVisible('#btApproveOrder')));
  assert.ok(!(await ann.isVisible('#btSecurity')));
  assert.ok(!(await ann.isVisible('#btPolicies')));
  assert.ok(await ann.isEditable('#edNotes'), 'ann may view orders through her group');
  await ann.screenshot({ path: path.join(h.outputDir(__filename), 'restricted-home.png'), fullPage: true });
});

test('a grant in the other session holds at the next click', async (t) => {
  const { admin, ann } = await adminAndAnn(t);
  await grantEditOrders(admin, ann);
  assert.ok(h.queryDatabase(server.dbFile,
    `SELECT Permission FROM UserPermissions WHERE UserName = 'ann'`).includes('Edit orders'));
  await saveOrder(ann, 'Acme');
  assert.ok(!(await ann.isVisible('#btApproveOrder')), 'approving needs another permission');
});

test('a revoke holds at once: a click on the stale page runs nothing and the page reloads', async (t) => {
  const { admin, ann } = await adminAndAnn(t);
  await grantEditOrders(admin, ann);
  await saveOrder(ann, 'Acme');
  await h.selectTreeItem(admin, 'tvUsers', 'Edit orders', 'ann');
  admin.once('dialog', (d) => d.accept());
  await admin.click('#btRemovePermission');
  await h.treeItem(admin, 'tvUsers', 'Edit orders', 'ann').waitFor({ state: 'detached' });

  // ann's page was rendered before the revoke and still offers the button.
  assert.ok(await ann.isEnabled('#btSaveOrder'));
  const answer = ann.waitForResponse((r) => r.request().method() === 'POST');
  await ann.click('#btSaveOrder');
  assert.equal((await answer).status(), 409, 'the page is out of date');
  await ann.waitForSelector('#btSaveOrder[disabled]');  // loaded afresh by the page itself
  assert.equal(await ann.textContent('#lbOrderStatus'), 'Order for Acme saved.');
  // And the page goes on working: signing out is not refused for the inputs it now shows read-only.
  await ann.click('#btSignOut');
  await ann.waitForSelector('.iw-ended');
});

