// The administration page's find boxes on 10,000 users and its effective-rights panel, in a
// real browser: typing filters the users on the server with the count beside the box, clearing
// brings every user and the selection back, scrolled to; the panel explains a user's rights after
// another administrator's group grant and a rebuild of the page; a grant's new item is selected
// and scrolled into view.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const h = require('./harness');

const shared = h.useBrowser();

async function openSecurity(page) {
  await h.clickAndWait(page, '#btSecurity');
  await page.waitForSelector('#tvUsers');
}

// Waits until the item's caption shows whole inside its tree's box.
async function waitInView(item) {
  await item.page().waitForFunction((id) => {
    const e = document.getElementById(id);
    const box = e?.closest('[data-iw-tree]');
    if (!box) return false;
    const top = box.getBoundingClientRect().top + box.clientTop;
    const row = e.querySelector(':scope > a').getBoundingClientRect();
    return row.top >= top && row.bottom <= top + box.clientHeight;
  }, await item.getAttribute('id'));
}

test('find at 10,000 users: filter as one types, clear to get every user back', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  h.queryDatabase(server.dbFile, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
    WHERE i < 10000) INSERT INTO Users (UserName, FullName) SELECT printf('user%05d', i),
    printf('Person %d', i) FROM n`);
  await openSecurity(page);
  await page.locator('#edFindUsers').pressSequentially('USER0012');
  await h.waitForText(page, '#lbFindUsers', '10 of 10,003');
  assert.equal(await page.locator('#tvUsers > ul > li').count(), 10);
  await h.selectTreeItem(page, 'tvUsers', 'user00125');
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'find.png'), fullPage: true });

  // Clearing brings every user back with the selection, scrolled to.
  await page.locator('#edFindUsers').fill('');
  await page.locator('#edFindUsers').press('Backspace');
  await h.waitForText(page, '#lbFindUsers', '');
  const kept = h.treeItem(page, 'tvUsers', 'user00125');
  await kept.and(page.locator('[aria-selected=true]')).waitFor();
  await waitInView(kept);

  // The full name matches too.
  await page.locator('#edFindUsers').fill('');
  await page.locator('#edFindUsers').pressSequentially('person 9999');
  await h.waitForText(page, '#lbFindUsers', '1 of 10,003');
  await h.treeItem(page, 'tvUsers', 'user09999').waitFor();
  assert.ok(await page.isDisabled('#btRemove'), 'the hidden selection is gone');

  await page.locator('#edFindUsers').fill('');
  await page.locator('#edFindUsers').press('Backspace');
  await h.waitForText(page, '#lbFindUsers', '');
  await h.treeItem(page, 'tvUsers', 'admin').waitFor();
  const height = await page.locator('#tvUsers').evaluate((e) => e.scrollHeight);
  assert.ok(height >= 10003 * 18, `scroll height ${height}`);
});

test('the effective-rights panel after a group grant in another session and a rebuild', async (t) => {
  const { url, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  await openSecurity(page);
  await h.selectTreeItem(page, 'tvUsers', 'ann');
  await h.waitForText(page, '#lbEffectiveRights', 'Effective rights of ann: 1');
  await h.treeItem(page, 'tvEffectiveRights', 'View orders — through Sales').waitFor();

  const other = await h.newSession(t, shared.browser, url, 'admin');
  await openSecurity(other);
  await other.click('#tabPermissions [data-iw-tab="1"]');
  await h.selectTreeItem(other, 'tvGroups', 'Sales');
  await h.selectTreeItem(other, 'tvPermGroups', 'Approve orders');
  await other.click('#btAddPermGroup');
  await h.unfoldTreeItem(other, 'tvGroups', 'Sales');
  await h.treeItem(other, 'tvGroups', 'Approve orders', 'Sales').waitFor({ state: 'attached' });

  // A rebuild: close and open the page again.
  await h.clickAndWait(page, '#btClose');
  await openSecurity(page);
  await h.selectTreeItem(page, 'tvUsers', 'ann');
  await h.waitForText(page, '#lbEffectiveRights', 'Effective rights of ann: 2');
  await h.treeItem(page, 'tvEffectiveRights', 'Approve orders — through Sales').waitFor();
  await h.selectTreeItem(page, 'tvPermissions', 'Approve orders');
  await h.treeItem(page, 'tvEffectiveRights', 'admin — through Administrators').waitFor();
  await h.treeItem(page, 'tvEffectiveRights', 'ann — through Sales').waitFor();
  await page.screenshot({ path: path.join(h.outputDir(__filename), 'effective-rights.png'), fullPage: true });
});

test('a grant selects its new item and scrolls it into view', async (t) => {
  const { server, page } = await h.startTest(t, shared.browser, { user: 'admin' });
  h.queryDatabase(server.dbFile, `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n
    WHERE i < 40) INSERT INTO Users (UserName) SELECT printf('user%02d', i) FROM n`);
  await openSecurity(page);
  // The last user, at the bottom of the box: its new item goes below what shows.
  await h.selectTreeItem(page, 'tvUsers', 'user40');
  await h.selectTreeItem(page, 'tvPermissions', 'Approve orders');
  const tree = page.locator('#tvUsers');
  const scrolledBefore = await tree.evaluate((e) => e.scrollTop);
  await page.click('#btAddPermisson');
  const added = h.treeItem(page, 'tvUsers', 'Approve orders', 'user40');
  await added.and(page.locator('[aria-selected=true]')).waitFor();
  await waitInView(added);
  assert.ok((await tree.evaluate((e) => e.scrollTop)) > scrolledBefore, 'the box scrolled to it');
});
