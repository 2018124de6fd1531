// The demo for keyboard and screen-reader users: axe-core finds nothing on the main pages, no
// control's content spills out of its box nor a button's caption out of its padding, the pages
// keep their tab orders, and a whole administration round is done with the keyboard alone
// (pagestates.test.js goes through the other states).
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('./harness');
const { expectClean, show } = require('./pagecheck');

const shared = h.useBrowser();

test('the sign-in and home pages pass axe and nothing overflows', async (t) => {
  const { url, page } = await h.startTest(t, shared.browser);
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.ok(await page.locator('meta[name=viewport]').count());
  const icon = await page.request.get(new URL(await page.getAttribute('link[rel=icon]', 'href'), url).href);
  assert.equal(icon.status(), 200);
  await expectClean(page, 'the sign-in page');
  await page.getByLabel('User name').fill('admin');
  await page.getByLabel('Password').fill('not it');
  await page.click('#btSignIn');
  await h.waitForText(page, '#lbMessage', 'The user name or the password is not right.');
  await expectClean(page, 'a refused sign-in');
  await h.signIn(page, 'admin', h.adminPassword);
  await expectClean(page, 'the home page');
});

test('the security pages pass axe and nothing overflows', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await show(page, '#btSecurity', '#tvUsers');
  await h.selectTreeItem(page, 'tvUsers', 'ben');
  await h.unfoldTreeItem(page, 'tvUsers', 'ben');
  await expectClean(page, 'the users tab');
  for (const [tab, tree] of [['#IWTabControl1Page1-tab', '#tvGroups'], ['#IWTabControl1Page2-tab', '#tvGroupMembers']]) {
    await show(page, tab, tree);
    await expectClean(page, tab);
  }
  await show(page, '#IWTabControl1Page1-tab', '#tvGroups');
  await show(page, '#btAddGroup', '#edGroupName');
  await expectClean(page, 'the group page');
  await show(page, '#btCancel', '#tvGroups');
  await show(page, '#IWTabControl1Page0-tab', '#btAddUser');
  await show(page, '#btAddUser', '#edVerify');
  await expectClean(page, 'the user page');
  await h.clickAndWait(page, '#cbOK');
  await page.waitForSelector('#IW_Error');
  await expectClean(page, 'the user page with its error');
  await show(page, '#btCancel', '#tvUsers');
  await show(page, '#btClose', '#btSignOut');

  await show(page, '#btChangePassword', '#edConfirmPassword');
  await expectClean(page, 'the change-password page');
  await page.click('#btOK');
  await page.locator('#lbMessage:not(:empty)').waitFor();
  await expectClean(page, 'the change-password page with its error');
});

test('the policy designer passes axe and nothing overflows', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await show(page, '#btPolicies', '#tvPolicies');
  await expectClean(page, 'the policy designer');
  for (let i = 0; i < 2; i += 1) {
    await page.locator('#edAddPolicy').fill('');
    await page.locator('#edAddPolicy').pressSequentially('Print orders');
    await page.waitForSelector('#btAddPolicy:not([disabled])');
    await page.click('#btAddPolicy');
  }
  await h.waitForText(page, '#lbWarning', 'Policyname already exists.');
  await expectClean(page, 'the designer with its warning');
});

test('the control samples pass axe, nothing overflows, and every page has a way back', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await show(page, '#btSamples', '#btHello');
  await expectClean(page, 'the samples page');
  await page.click('#btHello');
  await h.waitForText(page, '#lbGreeting', 'Type a name to be greeted.');
  await page.getByLabel('Your name').fill('Ann');
  await page.click('#btHello');
  await h.waitForText(page, '#lbGreeting', 'Hello, Ann!');
  await h.clickAndWait(page, '#btFail');
  await page.waitForSelector('#IW_Error');
  await expectClean(page, 'the samples page with an error');
  for (const [open, shown, back] of [['#btControls', '#pgTree-tab', '#btBack'], ['#btData', '#edUserName', '#btCancel'],
    ['#btPatches', '#btCount', '#btBack'], ['#btDetails', '#lbWho', '#btBack']]) {
    await show(page, open, shown);
    await expectClean(page, open);
    await show(page, back, '#btHello');
  }
  await show(page, '#btBack', '#btSignOut');
});

// The controls the Tab key reaches in turn from the focused one, by their ids.
async function tabOrder(page, presses) {
  const order = [];
  for (let i = 0; i <= presses; i += 1) {
    if (i > 0) await page.keyboard.press('Tab');
    const id = await page.evaluate(() => document.activeElement?.closest('.iw-form [id]:not(li, ul)')?.id);
    if (id && order.at(-1) !== id) order.push(id);
  }
  return order;
}

test('the change-password page and the designer keep their tab orders', async (t) => {
  const { page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await show(page, '#btChangePassword', '#edConfirmPassword');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'edCurrentPassword');
  await page.focus('#btOK');
  assert.deepEqual(await tabOrder(page, 4),
    ['btOK', 'btCancel', 'edCurrentPassword', 'edNewPassword', 'edConfirmPassword']);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#btSignOut');

  await show(page, '#btPolicies', '#tvPolicies');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'edAddPolicy');
  await page.keyboard.type('Print orders');
  await page.waitForSelector('#btAddPolicy:not([disabled])');
  await page.keyboard.press('Enter');  // the name box's Enter adds the policy
  await h.treeItem(page, 'tvPolicies', 'Print orders').waitFor();
  await h.selectTreeItem(page, 'tvPolicies', 'Print orders');
  await h.selectTreeItem(page, 'tvComponents', 'edNotes', 'TIWEdit');
  await page.focus('#tvPolicies [tabindex="0"]');
  assert.deepEqual(await tabOrder(page, 9), ['tvPolicies', 'tvComponents', 'btAddPolicy', 'btDelPolicy',
    'rgPolicyType', 'btAddComp', 'btOK', 'btCancel', 'edAddPolicy']);
});

// Presses `key` until the focused element is `selector` (or inside it); fails after `limit`.
async function pressUntil(page, key, selector, limit = 40) {
  for (let i = 0; i < limit; i += 1) {
    if (await page.evaluate((s) => document.activeElement?.closest(s) !== null, selector)) return;
    await page.keyboard.press(key);
  }
  assert.fail(`${key} never reached ${selector}`);
}

// Moves through a tree with the arrow keys to the item whose caption reads `caption`.
async function arrowTo(page, tree, caption) {
  for (let i = 0; i < 40; i += 1) {
    const at = await page.evaluate((id) => {
      const item = document.activeElement;
      return item?.closest(`#${id}`) && item.matches('[role=treeitem]') ? item.firstElementChild.textContent : null;
    }, tree);
    if (at === caption) return;
    assert.notEqual(at, null, `the focus left ${tree}`);
    await page.keyboard.press('ArrowDown');
  }
  assert.fail(`no item ${caption} in ${tree}`);
}

test('a whole administration round with the keyboard alone', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser);
  const permissionsOf = (user) => h.queryDatabase(server.dbFile,
    `SELECT Permission FROM UserPermissions WHERE UserName = '${user}' ORDER BY Permission`);

  // The sign-in page starts in the user name box; Enter signs in.
  await page.keyboard.type('admin');
  await page.keyboard.press('Tab');
  await page.keyboard.type(h.adminPassword);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#btSignOut');

  await pressUntil(page, 'Tab', '#btSecurity');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#tvUsers');

  // Grant: a user, a permission, the button.
  await arrowTo(page, 'tvUsers', 'ben');
  await page.keyboard.press('Enter');
  await page.locator('#tvUsers li[aria-selected=true]', { hasText: 'ben' }).waitFor();
  await pressUntil(page, 'Tab', '#tvPermissions');
  await arrowTo(page, 'tvPermissions', 'Approve orders');
  await page.keyboard.press(' ');
  await page.locator('#tvPermissions li[aria-selected=true]').waitFor();
  await pressUntil(page, 'Shift+Tab', '#btAddPermisson');
  await Promise.all([page.waitForResponse((r) => r.request().method() === 'POST'), page.keyboard.press('Enter')]);
  assert.deepEqual(permissionsOf('ben'), ['Approve orders', 'Edit orders']);

  // The grant's item is selected, under its user unfolded to show it.
  await page.locator('#tvUsers li[aria-level="2"][aria-selected=true]', { hasText: 'Approve orders' }).waitFor();

  // Revoke: fold the user and unfold it again with the arrow keys (its permissions come from the
  // server), pick the permission, the button, the confirm.
  await pressUntil(page, 'Shift+Tab', '#tvUsers');
  if (await page.evaluate(() => document.activeElement.getAttribute('aria-level') === '2')) {
    await page.keyboard.press('ArrowLeft');  // to its user
  }
  await arrowTo(page, 'tvUsers', 'ben');
  await page.keyboard.press('ArrowLeft');
  await h.treeItem(page, 'tvUsers', 'ben').and(page.locator('[aria-expanded=false]')).waitFor();
  await page.keyboard.press('ArrowRight');
  await page.locator('#tvUsers li[aria-expanded=true] > ul > li').first().waitFor();
  await page.keyboard.press('ArrowRight');  // to the first child
  await arrowTo(page, 'tvUsers', 'Approve orders');
  await page.keyboard.press('Enter');
  await page.locator('#tvUsers li[aria-level="2"][aria-selected=true]').waitFor();
  await pressUntil(page, 'Tab', '#btRemovePermission');
  page.once('dialog', (d) => d.accept());
  await page.keyboard.press('Enter');
  await h.treeItem(page, 'tvUsers', 'Approve orders', 'ben').waitFor({ state: 'detached' });
  assert.deepEqual(permissionsOf('ben'), ['Edit orders']);

  // A new user: the page starts in its first box, Enter is OK.
  await pressUntil(page, 'Tab', '#btAddUser');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#edVerify');
  for (const text of ['dora', 'Dora D.', 'maple-orbit-canyon', 'maple-orbit-canyon']) {
    await page.keyboard.type(text);
    await page.keyboard.press('Tab');
  }
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#tvUsers');
  assert.deepEqual(h.queryDatabase(server.dbFile, `SELECT FullName FROM Users WHERE UserName = 'dora'`), ['Dora D.']);
  await pressUntil(page, 'Tab', '#btClose');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#btSignOut');

  // The password: the page starts in the current password; Enter is OK.
  await pressUntil(page, 'Tab', '#btChangePassword');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#edConfirmPassword');
  await page.keyboard.type(h.adminPassword);
  await page.keyboard.press('Tab');
  await page.keyboard.type('violet-ferry-plume');
  await page.keyboard.press('Tab');
  await page.keyboard.type('violet-ferry-plume');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#btSignOut');

  await pressUntil(page, 'Tab', '#btSignOut');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.iw-ended');
});
