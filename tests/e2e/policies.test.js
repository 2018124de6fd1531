// Form policies in a real browser, with two people at once: a restricted user sees the governed
// controls of the home page disabled or hidden; after the administrator grants the permission in
// another browser context, the next click shows them enabled.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { after, before, test } = require('node:test');
const h = require('./harness');

let server;
let browser;
let admin;
let ann;

async function newSession(url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

const selectItem = (page, tree, key) => h.selectTreeItem(page, tree, key);

before(async () => {
  server = h.startDemo();
  const url = await server.url;
  browser = await h.launchBrowser();
  admin = await newSession(url);
  ann = await newSession(url);
  await h.signIn(admin, 'admin', h.adminPassword);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('the administrator gives the sample user ann a password', async () => {
  await admin.screenshot({ path: path.join(h.outputDir(__filename), 'home.png'), fullPage: true });
  await admin.click('#btSecurity');
  await selectItem(admin, 'tvUsers', 'ann');
  await admin.click('#btEditUser');
  await admin.fill('#edPassword', 'ann-pass');
  await admin.fill('#edVerify', 'ann-pass');
  await admin.click('#cbOK');
  await admin.waitForSelector('#tvUsers');
});

test('the restricted user meets disabled and hidden controls', async () => {
  await h.signIn(ann, 'ann', 'ann-pass');
  assert.ok(await ann.isDisabled('#btSaveOrder'));
  assert.ok(await ann.isDisabled('#edCustomer'));
  assert.ok(!(await ann.isVisible('#btApproveOrder')));
  assert.ok(!(await ann.isVisible('#btSecurity')));
  assert.ok(!(await ann.isVisible('#btPolicies')));
  assert.ok(await ann.isEditable('#edNotes'), 'ann may view orders through her group');
  await ann.screenshot({ path: path.join(h.outputDir(__filename), 'restricted-home.png'), fullPage: true });
});

test('a grant in the other session holds at the next click', async () => {
  await selectItem(admin, 'tvUsers', 'ann');
  await selectItem(admin, 'tvPermissions', 'Edit orders');
  await admin.click('#btAddPermisson');
  await h.unfoldTreeItem(admin, 'tvUsers', 'ann');
  await h.treeItem(admin, 'tvUsers', 'Edit orders', 'ann').waitFor({ state: 'attached' });
  assert.ok(h.queryDatabase(server.dbFile,
    `SELECT Permission FROM UserPermissions WHERE UserName = 'ann'`).includes('Edit orders'));

  await ann.click('#btRefresh');
  await ann.waitForSelector('#btSaveOrder:not([disabled])');
  await ann.fill('#edCustomer', 'Acme');
  await ann.click('#btSaveOrder');
  await h.waitForText(ann, '#lbOrderStatus', 'Order for Acme saved.');
  assert.ok(!(await ann.isVisible('#btApproveOrder')), 'approving needs another permission');
});

test('a revoke holds at once: a click on the stale page is refused by the server', async () => {
  await h.selectTreeItem(admin, 'tvUsers', 'Edit orders', 'ann');
  admin.once('dialog', (d) => d.accept());
  await admin.click('#btRemovePermission');
  await h.treeItem(admin, 'tvUsers', 'Edit orders', 'ann').waitFor({ state: 'detached' });

  // ann's page was rendered before the revoke and still offers the button.
  assert.ok(await ann.isEnabled('#btSaveOrder'));
  const answer = ann.waitForResponse((r) => r.request().method() === 'POST');
  await ann.click('#btSaveOrder');
  assert.ok((await answer).status() >= 400, 'the server refuses the click');
  await ann.reload();
  await ann.waitForSelector('#btSaveOrder[disabled]');
  assert.equal(await ann.textContent('#lbOrderStatus'), 'Order for Acme saved.');
});
