// The form policy designer in a real browser: the administrator opens it from the home page,
// designs a new policy of the home page and saves it; reopened, the designer shows it again, and
// the permissions table holds it. Each test works on a demo server and a session of its own.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();
let server;
let page;

// Selects the item and waits until that very item is highlighted.
async function select(tree, key, parent) {
  await h.selectTreeItem(page, tree, key, parent);
  await h.treeItem(page, tree, key, parent)
    .locator(':scope > a span[style*="background-color:blue"]').waitFor();
}

async function openDesigner() {
  await h.clickAndWait(page, '#btPolicies');
  await page.waitForSelector('#tvPolicies');
}

// The administrator on the home page, on a server of the test's own.
async function signedIn(t) {
  ({ server, page } = await h.startTest(t, shared.browser, { user: 'admin' }));
}

async function typePolicyName(name) {
  await page.locator('#edAddPolicy').pressSequentially(name);
  await page.waitForSelector('#btAddPolicy:not([disabled])');
}

// Designs "Print orders" (custom action, edNotes and btRefresh); `beforeOK` may look first.
async function designPrintOrders(beforeOK = async () => {}) {
  await openDesigner();
  await typePolicyName('Print orders');
  await page.click('#btAddPolicy');
  await h.treeItem(page, 'tvPolicies', 'Print orders')
    .locator('span[style*="background-color:blue"]').waitFor();
  await select('tvPolicies', 'Print orders');
  await page.click('#rgPolicyType input[value="2"]');
  await page.waitForFunction(() => [...document.querySelectorAll('#tvPolicies li')]
    .some((e) => getComputedStyle(e.firstElementChild, '::before').backgroundImage.includes('/gfx/custom.gif')));
  await select('tvComponents', 'edNotes', 'TIWEdit');
  await page.click('#btAddComp');
  await h.unfoldTreeItem(page, 'tvPolicies', 'Print orders');
  await h.treeItem(page, 'tvPolicies', 'edNotes', 'Print orders').waitFor({ state: 'attached' });
  await select('tvComponents', 'btRefresh', 'TIWButton');
  await page.click('#btAddComp');
  await h.treeItem(page, 'tvPolicies', 'btRefresh', 'Print orders').waitFor({ state: 'attached' });
  await beforeOK();
  await h.clickAndWait(page, '#btOK');
  await page.waitForSelector('#btSignOut');
}

test('the designer opens with the stored policies and nothing to act on yet', async (t) => {
  await signedIn(t);
  await openDesigner();
  for (const policy of ['Edit orders', 'Approve orders', 'View orders'])
    assert.equal(await h.treeItem(page, 'tvPolicies', policy).count(), 1, policy);
  for (const control of ['#btAddPolicy', '#btDelPolicy', '#btAddComp', '#btDelComp'])
    assert.ok(await page.isDisabled(control), control);
  assert.ok(await page.isDisabled('#rgPolicyType input[value="0"]'));
});

test('typing a name enables Add Policy without reloading the page', async (t) => {
  await signedIn(t);
  await openDesigner();
  await page.evaluate(() => { window.kavSamePage = true; });
  await typePolicyName('Print orders');
  assert.equal(await page.evaluate(() => window.kavSamePage), true);
});

test('a new policy gets its type and two components, and OK stores it', async (t) => {
  await signedIn(t);
  await designPrintOrders(() =>
    page.screenshot({ path: path.join(h.outputDir(__filename), 'designer.png'), fullPage: true }));
  assert.deepEqual(h.queryDatabase(server.dbFile,
    `SELECT Item, Action, FormName FROM Permissions WHERE Permission = 'Print orders'`),
  ['edNotes,btRefresh|2|HomeForm']);
});

test('reopened, the designer shows the policy with its type and components', async (t) => {
  await signedIn(t);
  await designPrintOrders();
  await openDesigner();
  const policy = h.treeItem(page, 'tvPolicies', 'Print orders');
  assert.match(await policy.locator(':scope > a').evaluate((e) => getComputedStyle(e, '::before').backgroundImage),
    /\/gfx\/custom\.gif/);
  await h.toggleTreeItem(policy);
  assert.deepEqual(await policy.locator(':scope > ul > li > a').allTextContents(), ['edNotes', 'btRefresh']);
  await h.clickAndWait(page, '#btCancel');
  await page.waitForSelector('#btSignOut');
});
